// The reference side of the benchmarks that read the system's databases:
// the least in-process code that walks a btree file through the same
// dbopen calls as the wrapper (the file opened read-write, R_FIRST and then
// R_NEXT), handing each record's bytes to the caller.
#pragma once

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "qlib_bdb.h"
#include "qlib_crypt.h"

// Calls fn(key, value) for every record of the file in key order, those
// whose key begins with "#" (the wrapper's bookkeeping) only without
// blSkipMarks. With
// blUnscramble the value is handed over plain (the account files hold the
// plain lines); the bytes are copied out of Berkeley DB's page first, as
// they are only valid until the next call. Exits on a failure.
template <typename Fn> void RawWalk(const std::string &path, bool blSkipMarks, bool blUnscramble, Fn fn)
{
    DB *pDb = dbopen(path.c_str(), O_RDWR, 0, DB_BTREE, nullptr);
    if (!pDb) {
        perror(path.c_str());
        exit(1);
    }
    std::string value;
    DBT key;
    DBT data;
    unsigned flag = R_FIRST;
    int ret;
    while ((ret = pDb->seq(pDb, &key, &data, flag)) == 0) {
        flag = R_NEXT;
        if (blSkipMarks && key.size > 0 && *static_cast<const char *>(key.data) == '#') {
            continue;
        }
        value.assign(static_cast<const char *>(data.data), data.size);
        if (blUnscramble) {
            QLIBCBdbDbtEncode(value.data(), value.size(), value.data());
        }
        fn(std::string_view(static_cast<const char *>(key.data), key.size), std::string_view(value));
    }
    if (ret < 0 || pDb->close(pDb) != 0) {
        perror(path.c_str());
        exit(1);
    }
}

// A text stored with its NUL, without it.
inline std::string_view StoredText(std::string_view sv)
{
    return sv.substr(0, strnlen(sv.data(), sv.size()));
}
