// What the database wrapper's operations share: the errno mapping every failed
// Berkeley DB call goes through, and the 4-byte records of the bookkeeping
// keys (host byte order, as the files have always held them).
#include "qlib_bdb_int.h"

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_utf8.h"

int BDBErrnoCode(BDBOP op, int err)
{
    switch (err) {
    case EIO:
        return ERR_IO;
    case EINTR:
        return ERR_INTERRUPTED;
    case ENOSPC:
        if (op == BDB_OP_CLOSE || op == BDB_OP_PUT || op == BDB_OP_DEL) {
            return ERR_NO_SPACE;
        }
        break;
    case EROFS:
        if (op == BDB_OP_CLOSE) {
            return ERR_READ_ONLY_FS;
        }
        break;
    default:
        break;
    }
    switch (op) {
    case BDB_OP_GET:
    case BDB_OP_SEQ:
        return ERR_DB_READ;
    case BDB_OP_DEL:
        return ERR_DB_DELETE;
    case BDB_OP_PUT:
    case BDB_OP_CLOSE:
        // The close writes the file: a failure is a failed write.
        return ERR_DB_WRITE;
    }
    return ERR_DB_WRITE;
}

int BDBNumberSet(PQLIBBDB pDb, const char *szKey, int cbKey, uint32_t value)
{
    return QLIBCBdbSet(pDb, szKey, cbKey, &value, sizeof(value));
}

int BDBNumberGet(PQLIBBDB pDb, const char *szKey, int cbKey, uint32_t *pValue)
{
    void *pBuf = nullptr;
    int cbBuf = 0;
    int ret = QLIBCBdbGet(pDb, szKey, cbKey, &pBuf, &cbBuf);
    if (ret == 0) {
        if (cbBuf != static_cast<int>(sizeof(uint32_t))) {
            QLIB_ERR_SET(ERR_READ);
            ret = -1;
        } else {
            memcpy(pValue, pBuf, sizeof(uint32_t));
        }
    }
    QLIBCBdbFree(pBuf);
    return ret;
}

bool BDBFileSyncKey(const char *szFileName, std::string *pszKey)
{
    if (strlen(szFileName) > QLIB_BDB_FILE_SYNC_TIME_MAX_PATH) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return false;
    }
    *pszKey = QLIB_BDB_FILE_SYNC_TIME_PREFIX;
    *pszKey += szFileName;
    return true;
}

bool BDBListKey(const char *szName, int blPrefix, std::string *pszKey)
{
    // Measured first: upper-casing may lengthen a UTF-8 name.
    int cchUpper = QLIBCUnicodeUTF8StrUpper(szName, nullptr, 0);
    if (cchUpper < 0) {
        return false;
    }
    std::string szUpper(static_cast<size_t>(cchUpper) + 1, '\0');
    if (QLIBCUnicodeUTF8StrUpper(szName, szUpper.data(), cchUpper + 1) != cchUpper) {
        return false;
    }
    szUpper.resize(static_cast<size_t>(cchUpper));
    pszKey->assign(blPrefix ? 1 : 0, '#');
    pszKey->append(szUpper);
    return true;
}
