// The next group of a walk over the name part: consecutive calls on one
// handle visit every group in key order. Groups of other kinds than the
// mask asks for are passed over, and so are the system groups the
// appliance keeps out of its lists unless the caller asks for them.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupDBGetByCursor(PQORVGROUPDB pGroupDB, PQORVGROUP *ppGroup, int iMask, int blIncludeSystem)
{
    if (!pGroupDB || !pGroupDB->pGRPName || !ppGroup) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    int ret = -1;
    for (;;) {
        if (QLIBCBdbCursorGet(pGroupDB->pGRPName, 1, &pKey, &cbKey, &pValue, &cbValue) != 0) {
            if (QLIBCErrGet() != ERR_DB_END) {
                QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
            }
            break;
        }
        std::string key(static_cast<const char *>(pKey), strnlen(static_cast<const char *>(pKey), cbKey));
        std::string line(static_cast<const char *>(pValue), strnlen(static_cast<const char *>(pValue), cbValue));
        if (QORVGroupDBUnpack(line.c_str(), ppGroup) != 0) {
            QLIB_LOGERR("QORVGroupDBUnpack failed. qorverr=0x%04X", QLIBCErrGet());
            break;
        }
        int iType = AccountTypeOfName(key.c_str());
        if (!(iType & iMask)) {
            continue;
        }
        if (!blIncludeSystem && (iMask & QORV_ACCOUNT_LOCAL) && iType == QORV_ACCOUNT_LOCAL &&
            GroupIsHiddenSystem((*ppGroup)->szName, (*ppGroup)->gid)) {
            continue;
        }
        ret = 0;
        break;
    }
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return ret;
}
