// Puts the planned flash partitions back from the copies saved before the
// write, when the run fails after writing began: each gets the place, size,
// content and FIS entry the directory gave it before the write.
//
// A partition that cannot be put back does not stop the others, so nothing
// that can be restored is left new; the failure is reported at the end. A
// partition is touched only once its saved copy is there and fills it. The
// directory's own partition goes first: once it is back, the entries of
// the others are found in it whatever the write left there.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "flash_patch.h"
#include "flash_patch_internal.h"
#include "patch_plan.h"
#include "qlib_fd.h"

namespace
{

bool RestorePartition(const UPDTPatchInfo &row, int iRow, const FISDirectoryEntry *pEntries, int nEntries)
{
    int idx = GetIdxByName(row.part, pEntries, nEntries);
    if (idx < 0) {
        syslog(LOG_ERR, "%s(%d): get idx of partition %d [%s] fail", "UPDTRollBack", __LINE__, iRow, row.part);
        return false;
    }
    const FISDirectoryEntry &old = pEntries[idx];
    const char *szDevice = SzUPDTGetDeviceByName(row.part);
    if (!szDevice) {
        syslog(LOG_ERR, "%s(%d): fail to get device path", "UPDTRollBack", __LINE__);
        return false;
    }
    std::string szBackup = FlashBackupPath(FlashEntryName(old));
    FdGuard backup(open(szBackup.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (backup.fd < 0 || fstat(backup.fd, &st) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to open [%s], errno = %d", "UPDTRollBack", __LINE__, szBackup.c_str(), errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != old.ulSize) {
        syslog(LOG_ERR, "%s(%d): [%s] holds %lld bytes, the partition %u", "UPDTRollBack", __LINE__, szBackup.c_str(),
               static_cast<long long>(st.st_size), old.ulSize);
        return false;
    }

    if (QORVMTDModifyPartitionSize(szDevice, old.ulFlashBase, old.ulSize) != 0) {
        syslog(LOG_ERR, "%s: QORVMTDModifyPartitionSize() fail", "UPDTRollBack");
        return false;
    }
    if (QORVMTDUnlockPartition(szDevice) != 0) {
        syslog(LOG_ERR, "%s: unlock [%s] fail", "UPDTRollBack", szDevice);
        return false;
    }
    syslog(LOG_ERR, "%s:%d(%s) QORVMTDErasePartition(%s)...", __FILE_NAME__, __LINE__, "UPDTRollBack", szDevice);
    if (QORVMTDErasePartition(szDevice) != 0) {
        syslog(LOG_ERR, "%s: QORVMTDErasePartition() fail", "UPDTRollBack");
        return false;
    }

    std::string szCmd = "/bin/dd if=\"" + szBackup + "\" of=\"" + szDevice + "\" bs=131072";
    syslog(LOG_ERR, "%s(%d): command=[%s]", "UPDTRollBack", __LINE__, szCmd.c_str());
    FdGuard dev(open(szDevice, O_WRONLY | O_CLOEXEC));
    uint64_t ullCopied = 0;
    bool fCopied = dev.fd >= 0 && FlashCopyStream(backup.fd, false, dev.fd, true, UPDT_RESTORE_CHUNK, ullCopied);
    int err = fCopied ? 0 : errno;
    if (fCopied && dev.Close() != 0) {
        fCopied = false;
        err = errno;
    }
    if (!fCopied || ullCopied != old.ulSize) {
        syslog(LOG_ERR, "%s(%d): fail to restore [%s] from [%s]: %llu of %u bytes, errno = %d", "UPDTRollBack",
               __LINE__, szDevice, szBackup.c_str(), static_cast<unsigned long long>(ullCopied), old.ulSize, err);
        return false;
    }

    FISEntryUpdate update{};
    memcpy(update.name, old.name, strnlen(old.name, sizeof(update.name) - 1));
    update.ulFlashBase = old.ulFlashBase;
    update.ulSize = old.ulSize;
    update.ulDataLength = old.ulDataLength;
    if (QORVMTDModifyFISEntry(gszDevMtdPartition, &update) != 0) {
        syslog(LOG_ERR, "%s: QORVMTDModifyFISEntry() fail", "UPDTRollBack");
        return false;
    }
    return true;
}

} // namespace

int UPDTRollBack(const FISDirectoryEntry *pEntries, int nEntries)
{
    if (nEntries < 1 || !pEntries) {
        syslog(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    bool fFailed = false;
    // First the directory's own partition, then the others in table order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < gnPatchEntries && gPatchInfo[i].part; ++i) {
            const UPDTPatchInfo &row = gPatchInfo[i];
            bool fDirectory = strcasecmp(row.part, UPDT_PART_FIS_DIRECTORY) == 0;
            if (fDirectory != (pass == 0)) {
                continue;
            }
            if (!row.fneedupdate) {
                syslog(LOG_ERR, "%s: skip recoverying [%s]", __func__, row.part);
                continue;
            }
            if (!RestorePartition(row, i, pEntries, nEntries)) {
                fFailed = true;
            }
        }
    }
    return fFailed ? -1 : 0;
}
