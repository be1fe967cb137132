// Wipes the superblock of every "sd" partition the kernel lists that
// belongs to an array, found by its UUID, so that a removed array is not
// assembled again at the next start. A partition that cannot be wiped does
// not stop the others; it is reported at the end.
#include <syslog.h>

#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_raid.h"

int QORVRaidCleanSuperblock(const RAID_INFO *pInfo, const char *szUuid)
{
    if (!pInfo || !szUuid) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string output;
    int rc = storage::RunRead({"/bin/grep", "sd", "/proc/partitions"}, output);
    // grep ends with 1 when no line matched: no partition to wipe.
    if (rc != 0 && rc != 1) {
        QLIB_LOGERR("Failed to do '%s'", "/bin/grep sd /proc/partitions");
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    int ret = 0;
    size_t pos = 0, end;
    while ((end = output.find('\n', pos)) != std::string::npos) {
        std::string line = output.substr(pos, end - pos);
        pos = end + 1;
        size_t sd = line.find("sd");
        if (sd == std::string::npos) {
            continue;
        }
        std::string szPart = "/dev/" + line.substr(sd);
        if (szPart.size() >= 64) {
            continue;
        }
        RAID_SUPERBLOCK stSuperblock{};
        if (QORVRaidSuperblockGet(szPart.c_str(), &stSuperblock) != 1 || strcmp(stSuperblock.szUuid, szUuid) != 0) {
            continue;
        }
        if (RaidSuperblockZero(szPart.c_str()) != 0) {
            QLIB_LOGERR("Failed to clean suerblock of '%s'", szPart.c_str());
            ret = -1;
            continue;
        }
        QLIB_LOGERR("[Info] Clean RAID superblock on '%s'", szPart.c_str());
    }
    if (ret != 0) {
        QLIB_LOGERR("superblocks of %s are left on some partitions", pInfo->szPath);
        QLIB_ERR_SET(ERR_STEP_FAILED);
    }
    return ret;
}
