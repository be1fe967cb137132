// Chooses which record the next cursor read returns.
#include "qlib_bdb.h"
#include "qlib_err.h"

int QLIBCBdbCursorSetType(PQLIBBDB pDb, int mode)
{
    if (!pDb || mode < QLIB_BDB_CURSOR_SET_RANGE || mode > QLIB_BDB_CURSOR_PREV) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    pDb->cursorMode = mode;
    return 0;
}
