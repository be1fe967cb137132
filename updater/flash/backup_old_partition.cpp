// Saves every partition of the FIS directory, fixed ones included, into a
// fresh "b@ckup" folder of the patch folder before anything is written, so
// that a failed run can put the flash back as it was. Each file holds the
// whole partition; a copy that does not hold all of it fails the backup.
//
// The copies are made in-process, so a FIS entry name or a patch folder
// with blanks, quotes or "$(...)" is only a name.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "flash_patch.h"
#include "flash_patch_internal.h"
#include "patch_plan.h"
#include "qlib_fd.h"

namespace
{

// A raw copy of the whole partition of szDevice into a new file szBackup.
bool SavePartition(const char *szDevice, const std::string &szBackup)
{
    mtd_info_user info{};
    if (QORVMTDGetDeviceInfo(szDevice, &info, sizeof(info)) != 0) {
        return false;
    }
    FdGuard dev(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (dev.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open [%s], errno = %d", "UPDTBackupOldPartition", __LINE__, szDevice, errno);
        return false;
    }
    FdGuard file(open(szBackup.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd < 0) {
        syslog(LOG_ERR, "%s(%d): fail to open [%s], errno = %d", "UPDTBackupOldPartition", __LINE__, szBackup.c_str(),
               errno);
        return false;
    }
    uint64_t ullCopied = 0;
    bool fCopied = FlashCopyStream(dev.fd, true, file.fd, false, UPDT_BACKUP_CHUNK, ullCopied);
    int err = errno;
    // The saved copy is all there is of the old partition once it is erased.
    if (fCopied && (fsync(file.fd) != 0 || file.Close() != 0)) {
        fCopied = false;
        err = errno;
    }
    if (!fCopied || ullCopied != info.size) {
        syslog(LOG_ERR, "%s(%d): fail to save [%s] into [%s]: %llu of %u bytes, errno = %d", "UPDTBackupOldPartition",
               __LINE__, szDevice, szBackup.c_str(), static_cast<unsigned long long>(ullCopied), info.size,
               fCopied ? 0 : err);
        return false;
    }
    return true;
}

} // namespace

int UPDTBackupOldPartition(const FISDirectoryEntry *pEntries, int nEntries)
{
    if (nEntries < 1 || !pEntries) {
        syslog(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    std::string szDir = FlashBackupDir();
    std::string szCmd = "/bin/rm -rf " + szDir + "; /bin/mkdir -p " + szDir;
    syslog(LOG_ERR, "szCmd=[%s]", szCmd.c_str());
    // Links inside an old folder are removed, never followed.
    std::error_code ec;
    std::filesystem::remove_all(szDir, ec);
    if (!ec) {
        std::filesystem::create_directories(szDir, ec);
    }
    if (ec) {
        syslog(LOG_ERR, "%s(%d): fail to make [%s]: %s", __func__, __LINE__, szDir.c_str(), ec.message().c_str());
        return -1;
    }

    for (int k = 0; k < nEntries; ++k) {
        std::string szName = FlashEntryName(pEntries[k]);
        const char *szDevice = SzUPDTGetDeviceByName(szName.c_str());
        if (!szDevice) {
            syslog(LOG_ERR, "%s(%d): fail to get device path", __func__, __LINE__);
            return -1;
        }
        std::string szBackup = FlashBackupPath(szName);
        szCmd = std::string("/bin/dd if=\"") + szDevice + "\" of=\"" + szBackup + "\" bs=16384";
        syslog(LOG_ERR, "%s(%d): command=[%s]", __func__, __LINE__, szCmd.c_str());
        if (!SavePartition(szDevice, szBackup)) {
            return -1;
        }
        UPDTSetProgress('P', 30 + 5 * k);
    }
    return 0;
}
