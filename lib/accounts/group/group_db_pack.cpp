// Writes the "/etc/group" line of a group, its members reduced to the
// accounts that exist, each once and in their stored case. The buffer is
// sized from that reduced list: a member stored in another spelling can be
// longer in bytes than the name it was given as.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_group.h"

int QORVGroupDBPackFromUnix(const struct group *pGrp, char **ppBuf, size_t *pcbBuf)
{
    if (!pGrp || !ppBuf || !pcbBuf || (*ppBuf && *pcbBuf == 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pGrp->gr_name || !*pGrp->gr_name) {
        QLIB_ERR_SET(ERR_BAD_GROUP_NAME);
        return -1;
    }
    const char *szPasswd = "x";
    std::string members;
    if (pGrp->gr_mem && *pGrp->gr_mem) {
        char *pValid = nullptr;
        size_t cbValid = 0;
        if (QORVUserGetValidUserList(pGrp->gr_mem, &pValid, &cbValid) != 0) {
            QLIB_LOGERR("QORVUserGetValidUserList() failed! qorverr=0x%04X", QLIBCErrGet());
            free(pValid);
            return -1;
        }
        members = pValid;
        free(pValid);
    }
    // A name holding ':', or a name or member holding a line end, would
    // give the line another form or start the line of another group.
    if (strchr(pGrp->gr_name, ':') || accounts::HoldsLineEnd(pGrp->gr_name) || accounts::HoldsLineEnd(members)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbNeed = strlen(pGrp->gr_name) + strlen(szPasswd) + 19 + members.size() + 1;
    void *pBuf = *ppBuf;
    if (QLIBCCheckAndRealloc(&pBuf, pcbBuf, cbNeed) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc() failed! qorverr=0x%04X", QLIBCErrGet());
        *ppBuf = static_cast<char *>(pBuf);
        return -1;
    }
    *ppBuf = static_cast<char *>(pBuf);
    int cch = snprintf(*ppBuf, *pcbBuf, "%s:%s:%d:%s", pGrp->gr_name, szPasswd, static_cast<int>(pGrp->gr_gid),
                       members.c_str());
    if (cch < 0 || static_cast<size_t>(cch) >= *pcbBuf) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    return cch + 1;
}
