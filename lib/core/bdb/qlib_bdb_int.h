// What the database wrapper's operations share: the errno mapping of
// Berkeley DB failures and the 4-byte bookkeeping records.
#pragma once

#include <cstdint>
#include <string>

#include "qlib_bdb.h"

enum BDBOP {
    BDB_OP_CLOSE,
    BDB_OP_GET,
    BDB_OP_PUT,
    BDB_OP_DEL,
    BDB_OP_SEQ,
};

// Logs "errno=%d/%m, db-><op> failed." with the caller's place.
#define BDB_LOG_FAILURE(szOp, err)                                                                                     \
    do {                                                                                                               \
        errno = (err);                                                                                                 \
        QLIB_LOGERR("errno=%d/%m, db->" szOp " failed.", (err));                                                       \
    } while (0)

// The error code of a failed Berkeley DB call with errno err.
int BDBErrnoCode(BDBOP op, int err);

// Stores a 4-byte number under a "#" key (the old records replaced).
int BDBNumberSet(PQLIBBDB pDb, const char *szKey, int cbKey, uint32_t value);
// Reads a 4-byte number back: -1 with the read's code, or 0x0A00 when the
// stored value is not 4 bytes long.
int BDBNumberGet(PQLIBBDB pDb, const char *szKey, int cbKey, uint32_t *pValue);

// The "#QORV@SYNC@TIME@<path>" key of a file (its length counts the NUL),
// or false with 0x0100 for a path too long for it.
bool BDBFileSyncKey(const char *szFileName, std::string *pszKey);

// The key of a stored list: "#" when blPrefix is set, then the name
// upper-cased in UTF-8 (its length counts the NUL). False when the name
// cannot be upper-cased (error record set).
bool BDBListKey(const char *szName, int blPrefix, std::string *pszKey);
