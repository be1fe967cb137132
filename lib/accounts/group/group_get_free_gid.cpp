// Finds the next free local gid, going on from the last one handed out and
// wrapping from 95536 to 65536, so gids are reused only once the range has
// been gone through. The group set stores the gid it used.
#include <cstdint>
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupGetFreeGid(PQORVGROUPDB pGroupDB, gid_t *pGid)
{
    if (!pGroupDB || !pGroupDB->pGRPGID || !pGid) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    unsigned gidStart = 0;
    void *pValue = nullptr;
    int cbValue = 0;
    int ret =
        QLIBCBdbGet(pGroupDB->pGRPGID, QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN, &pValue, &cbValue);
    if (ret == 0 && cbValue == static_cast<int>(sizeof(int32_t))) {
        int32_t current = 0;
        memcpy(&current, pValue, sizeof(current));
        gidStart = static_cast<unsigned>(current) + 1;
    } else if (ret == 0) {
        QLIBCBdbFree(pValue);
        QLIB_ERR_SET(ERR_DB_READ);
        return -1;
    } else if (QLIBCErrGet() == ERR_NOT_FOUND) {
        unsigned gidLast = 0;
        int found = accounts::LargestIdKey(pGroupDB->pGRPGID, &gidLast);
        if (found < 0) {
            QLIBCBdbFree(pValue);
            return -1;
        }
        gidStart = found == 0 ? gidLast + 1 : 0;
    } else {
        QLIBCBdbFree(pValue);
        QLIB_ERR_SET(ERR_DB_READ);
        return -1;
    }
    QLIBCBdbFree(pValue);
    if (gidStart <= QORV_GID_FIRST || gidStart > QORV_GID_LAST) {
        gidStart = QORV_GID_FIRST;
    }

    unsigned gid = gidStart;
    for (;;) {
        void *pName = nullptr;
        int cbName = 0;
        std::string key = GroupGidKey(gid);
        int found = QLIBCBdbGet(pGroupDB->pGRPGID, key.c_str(), static_cast<int>(key.size() + 1), &pName, &cbName);
        QLIBCBdbFree(pName);
        if (found != 0) {
            // Only a gid known to be free is handed out.
            if (QLIBCErrGet() != ERR_NOT_FOUND) {
                return -1;
            }
            *pGid = gid;
            return 0;
        }
        gid = gid == QORV_GID_LAST ? QORV_GID_FIRST : gid + 1;
        if (gid == gidStart) {
            QLIB_ERR_SET(ERR_NO_FREE_GID);
            return -1;
        }
    }
}
