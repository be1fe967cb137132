// Records of every running array. An array that stops or goes away while
// it is read is left out; any other failure fails the whole enumeration,
// so callers never act on a partial picture of the arrays.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_raid.h"

namespace
{

struct SzListGuard {
    PQLIBSZLIST psl;
    ~SzListGuard() { QLIBCSzListFree(psl); }
};

} // namespace

int QORVRaidInfoEnum(RAID_LIST **ppList)
{
    if (!ppList) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzListGuard paths{QLIBCSzListAlloc(128)};
    if (!paths.psl) {
        QLIB_LOGERR("Failed to allocate list, errno=0x%X.\n", QLIBCErrGet());
        return -1;
    }
    if (QORVRaidPathEnum(&paths.psl) != 0) {
        QLIB_LOGERR("failed to enum RAID Path");
        return -1;
    }
    int nAdded = 0;
    for (uint32_t i = 0; i < paths.psl->nItem; ++i) {
        const char *szPath = QLIBCSzListGet(paths.psl, static_cast<int>(i));
        RAID_INFO *pInfo = nullptr;
        int rc = QORVRaidInfoGet(szPath, &pInfo);
        if (rc == 0) {
            continue;
        }
        if (rc < 0) {
            int code = QLIBCErrGet();
            if (code == ERR_INVALID_PATH || code == ERR_OPEN || code == ERR_NO_DEVICE) {
                QLIB_LOG(LOG_DEBUG, "RAID not exist %s", szPath);
                continue;
            }
            QLIB_LOGERR("Failed to get RAID information %s, errno=0X%X", szPath, code);
        } else if (QORVRaidListPush(ppList, pInfo) == 0) {
            ++nAdded;
            continue;
        } else {
            QORVRaidInfoFree(pInfo);
        }
        QORVRaidListFree(*ppList);
        *ppList = nullptr;
        QLIB_LOGERR("failed to enum RAID info");
        return -1;
    }
    return nAdded;
}
