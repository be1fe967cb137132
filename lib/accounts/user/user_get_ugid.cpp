// The uid and gid of a user of any kind; a user without ids of its own
// (a domain or directory name the name service does not know) has none.
#include "qlib_err.h"
#include "qorv_user.h"

int QORVUserGetUGID(const char *szName, int *pUid, int *pGid)
{
    if (!szName) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pUid && !pGid) {
        QLIB_LOG_INVALID_ARG("NULL != pUid || NULL != pGid", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVUSER pUser = nullptr;
    if (QORVUserGet(szName, &pUser) != 0) {
        QORVUserFree(pUser);
        return -1;
    }
    int uid = pUser->uid;
    int gid = pUser->gid;
    QORVUserFree(pUser);
    if (uid == -1 || gid == -1) {
        return -1;
    }
    if (pUid) {
        *pUid = uid;
    }
    if (pGid) {
        *pGid = gid;
    }
    return 0;
}
