// Fuzz target for the version-1 walk of the pool meta store: arbitrary
// bytes as a store, then listing, look-ups, an add and a delete. No walk
// may read past what it was given or leave a text unterminated; an add of
// a new key must be found afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qlib_szhash.h"
#include "qorv_poolmeta.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "pool_meta: %s\n", what);
        abort();
    }
}

const char *const kVg = "/tmp/fuzzvg";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mkdir(kVg, 0755);
    int fd = open("/tmp/fuzzvg/qorv_vg_reserved_area", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!ok) {
        return 0;
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    Check(psh != nullptr, "hash");
    QORVSpacePoolMetaEnum(kVg, &psh);
    QLIBCSzHashFree(psh);

    char szBuf[64];
    SPACE_POOL_META_PAIR byKey = {"iscsi_0", nullptr};
    if (QORVSpacePoolMetaGet(kVg, &byKey, szBuf, sizeof(szBuf)) == 0) {
        Check(memchr(szBuf, '\0', sizeof(szBuf)) != nullptr, "value terminated");
    }
    SPACE_POOL_META_PAIR byValue = {nullptr, "iqn.fuzz"};
    QORVSpacePoolMetaGet(kVg, &byValue, szBuf, sizeof(szBuf));

    SPACE_POOL_META meta = {};
    SPACE_POOL_META_OPS ops = {};
    if (QORVSpacePoolMetaOpen(kVg, O_RDWR, &meta, &ops) == 0) {
        if (ops.pfnAdd(&meta, "volume_fuzz", "added") == 0) {
            Check(ops.pfnGetValue(&meta, "volume_fuzz", szBuf, sizeof(szBuf)) == 1 && strcmp(szBuf, "added") == 0,
                  "an added key is found");
            Check(ops.pfnAdd(&meta, "volume_fuzz", "again") == -1, "a key is added once");
            Check(ops.pfnDelete(&meta, "volume_fuzz") == 1, "an added key is deleted");
        }
        ops.pfnSetValue(&meta, "iscsi_0", "iqn.fuzz");
        QORVSpacePoolMetaClose(&meta);
    }
    return 0;
}
