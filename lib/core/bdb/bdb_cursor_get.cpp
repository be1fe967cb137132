// Reads the record the handle's cursor mode selects. Walks that skip the
// "#" bookkeeping records and start with the first or last record go on
// in next or previous mode, and the handle keeps that mode for good.
#include <cerrno>

#include "qlib_bdb.h"
#include "qlib_bdb_int.h"
#include "qlib_err.h"

namespace
{

unsigned SeqFlag(int mode)
{
    switch (mode) {
    case QLIB_BDB_CURSOR_SET_RANGE:
        return R_CURSOR;
    case QLIB_BDB_CURSOR_FIRST:
        return R_FIRST;
    case QLIB_BDB_CURSOR_LAST:
        return R_LAST;
    case QLIB_BDB_CURSOR_PREV:
        return R_PREV;
    default:
        return R_NEXT;
    }
}

} // namespace

int QLIBCBdbCursorGet(PQLIBBDB pDb, int blSkipMarks, void **ppKey, int *pcbKey, void **ppValue, int *pcbValue)
{
    if (!pDb || !pDb->pDb || !ppKey || !pcbKey || !ppValue || !pcbValue) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int mode = pDb->cursorMode;
    if (mode == QLIB_BDB_CURSOR_SET_RANGE && (!*ppKey || *pcbKey <= 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (;;) {
        DBT key = {nullptr, 0};
        DBT value = {nullptr, 0};
        if (mode == QLIB_BDB_CURSOR_SET_RANGE) {
            QLIBCBdbDbtSet(&key, *ppKey, static_cast<size_t>(*pcbKey));
        }
        int ret = pDb->pDb->seq(pDb->pDb, &key, &value, SeqFlag(mode));
        if (ret < 0) {
            int err = errno;
            BDB_LOG_FAILURE("seq", err);
            QLIB_ERR_SET(BDBErrnoCode(BDB_OP_SEQ, err));
            return -1;
        }
        if (ret == 1) {
            QLIB_ERR_SET(ERR_DB_END);
            return -1;
        }
        if (QLIBCBdbDbtCopyout(&key, ppKey, pcbKey, 0) != 0 || QLIBCBdbDbtCopyout(&value, ppValue, pcbValue, 1) != 0) {
            return -1;
        }
        if (blSkipMarks != 1 || key.size == 0 || *static_cast<const char *>(key.data) != '#') {
            return 0;
        }
        switch (mode) {
        case QLIB_BDB_CURSOR_FIRST:
            mode = pDb->cursorMode = QLIB_BDB_CURSOR_NEXT;
            break;
        case QLIB_BDB_CURSOR_LAST:
            mode = pDb->cursorMode = QLIB_BDB_CURSOR_PREV;
            break;
        case QLIB_BDB_CURSOR_SET_RANGE:
            // The cursor stands on the mark now; the walk goes on forward
            // for this read only.
            mode = QLIB_BDB_CURSOR_NEXT;
            break;
        default:
            break;
        }
    }
}
