// The table of the storage-manager locks. Other storage programs of the
// appliance key their semaphores by the same files, so ids, files and order
// stay as they are, also for the locks this system never takes.
#include <cstddef>

#include "qorv_spacelock.h"

namespace
{

struct SpaceLockEntry {
    int nId;
    const char *szLockFile;
};

const SpaceLockEntry gSpaceLockTable[] = {
    {SPACE_LOCK_BATCH, SPACE_LOCK_DIR "/action_batch.lock"},
    {SPACE_LOCK_SERVICE, SPACE_LOCK_DIR "/action_service.lock"},
    {SPACE_LOCK_LVM_VG, SPACE_LOCK_DIR "/action_lvm_vg.lock"},
    {SPACE_LOCK_ISCSI_PROGRESS, SPACE_LOCK_DIR "/action_iscsi_progress.lock"},
    {SPACE_LOCK_ISCSI_LUN_CONF, SPACE_LOCK_DIR "/action_iscsi_lun_conf.lock"},
    {SPACE_LOCK_ISCSI_TRG_CONF, SPACE_LOCK_DIR "/action_iscsi_trg_conf.lock"},
    {SPACE_LOCK_ISCSI_MAPPING_CONF, SPACE_LOCK_DIR "/action_iscsi_mapping_conf.lock"},
    {SPACE_LOCK_ISCSI_ACL_CONF, SPACE_LOCK_DIR "/action_iscsi_acl_conf.lock"},
    {SPACE_LOCK_LUNBKPFILE_CONF, SPACE_LOCK_DIR "/action_lunbkpfile_conf.lock"},
    {0, nullptr},
};

} // namespace

const char *SpaceLockPathGet(int nId)
{
    for (const SpaceLockEntry *pEntry = gSpaceLockTable; pEntry->szLockFile; ++pEntry) {
        if (pEntry->nId == nId) {
            return pEntry->szLockFile;
        }
    }
    return nullptr;
}
