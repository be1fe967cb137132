// Lists the names of the shares of an open database that a caller's match
// operation accepts, walking from the handle's cursor to the end. A walk
// that fails before its end fails the enumeration: a short list would pass
// for the whole one.
#include <syslog.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBEnumInternal(PQORVSHAREDB pShareDB, PQLIBSZLIST *ppList, const QORVSHAREENUMOPS *pOps, void *pStartArg,
                            void *pMatchArg)
{
    if (!pShareDB || !ppList || !*ppList || !pOps || !pOps->pfnMatch ||
        (pOps->pfnStart == nullptr) != (pOps->pfnFinish == nullptr)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (pOps->pfnStart && pOps->pfnStart(pOps, pStartArg) != 0) {
        pOps->pfnFinish(pOps);
        return -1;
    }
    share::ShareRec share;
    int nCount = 0;
    int ret = 0;
    for (;;) {
        // The walk's normal end is no error: the record keeps what a match
        // left in it (a bad mask, say).
        const int errBefore = QLIBCErrGet();
        const char *szFileBefore = QLIBCErrGetFile();
        const int lineBefore = QLIBCErrGetLine();
        if (QORVShareDBCursorGet(pShareDB, &share.p) != 0) {
            if (QLIBCErrGet() != ERR_DB_END) {
                ret = -1;
            } else {
                QLIBCErrSet(errBefore, szFileBefore, lineBefore);
            }
            break;
        }
        if (pOps->pfnMatch(pOps, share.p, pMatchArg) != 0) {
            continue;
        }
        if (QLIBCSzListPush(ppList, share.p->szName) < 0) {
            int err = errno;
            QLIB_LOG(LOG_WARNING, "QLIBCSzListPush error. errno=%d/%s", err, strerror(err));
            ret = -1;
            break;
        }
        ++nCount;
    }
    if (pOps->pfnFinish) {
        pOps->pfnFinish(pOps);
    }
    return ret == 0 ? nCount : -1;
}
