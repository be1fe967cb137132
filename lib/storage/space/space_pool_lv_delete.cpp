// Removes the logical volume of a volume or target of a storage pool and
// its record in the pool's meta store, under the storage manager's lock of
// the volume groups. When lvremove fails, the volume's node and
// device-mapper entry are removed by hand, but the deletion still counts
// as failed and the meta record stays: the volume may still exist.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_poolmeta.h"
#include "qorv_space.h"
#include "qorv_spacelock.h"

namespace
{

constexpr int kLockWaitSec = 10;

struct SpaceLockGuard {
    int nSemId;
    explicit SpaceLockGuard(int nId) : nSemId(nId) {}
    SpaceLockGuard(const SpaceLockGuard &) = delete;
    SpaceLockGuard &operator=(const SpaceLockGuard &) = delete;
    ~SpaceLockGuard() { QORVSpaceUnlock(nSemId); }
};

// What is left of a logical volume whose lvremove failed: its node and its
// device-mapper entry. Neither result matters: the caller fails anyway.
void LvRemoveByHand(const char *szPoolPath, const char *szLvName)
{
    if (strncmp(szPoolPath, "/dev", 4) != 0) {
        QLIB_LOGERR("Bad parameters");
        return;
    }
    std::string node = std::string(szPoolPath) + "/" + szLvName;
    unlink(node.c_str());
    std::string mapper = std::string("/dev/mapper/") + (strlen(szPoolPath) > 5 ? szPoolPath + 5 : "") + "-" + szLvName;
    std::string output;
    storage::RunRead({"/sbin/dmsetup", "remove", mapper}, output);
    if (FILE *fp = fopen("/var/log/dmsetup_remove_log", "we")) {
        (void)fputs(output.c_str(), fp);
        (void)fclose(fp);
    }
}

} // namespace

int QORVSpacePoolLvDelete(const char *szPoolPath, const SPACE_INFO *pSpace)
{
    if (!szPoolPath || !pSpace) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szSlash = strrchr(pSpace->szPath, '/');
    const char *szLvName = szSlash ? szSlash + 1 : pSpace->szPath;
    if (!*szLvName || strcmp(szLvName, ".") == 0 || strcmp(szLvName, "..") == 0) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int nSemId = QORVSpaceLock(SPACE_LOCK_LVM_VG, kLockWaitSec);
    if (nSemId < 0) {
        QLIB_LOGERR("lock 'storage manager failed, qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    SpaceLockGuard lock(nSemId);
    if (QORVLvmLvRemove(szPoolPath, szLvName) != 0) {
        QLIB_LOGERR("failed to remove lv '%s' of space: %s", szLvName, pSpace->szPath);
        LvRemoveByHand(szPoolPath, szLvName);
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return -1;
    }
    if (QORVSpacePoolMetaDelete(szPoolPath, szLvName) != 0) {
        QLIB_LOGERR("failed to delete meta of lv '%s' of space: %s", szLvName, pSpace->szPath);
    }
    return 0;
}
