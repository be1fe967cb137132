// Writes back the FIS directory an earlier run saved in "b@ckup", when the
// directory on the flash holds no entry or cannot be read. A run cut off
// after the directory's own partition was erased and before its new image
// was written leaves it so (it is the last partition written), and without
// a directory no later run could patch the unit.
//
// Only a complete saved set is taken, as the backup leaves it once it is
// done: the saved directory fills the partition and lists the partition of
// the directory itself, and every partition it lists has a device and a
// saved copy of the partition's size. The other saved copies stay as they
// are; the run that goes on saves the partitions anew before it writes.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "flash_patch.h"
#include "flash_patch_internal.h"
#include "patch_plan.h"
#include "qlib_fd.h"

namespace
{

// The saved directory's entries, or false when it is no complete directory
// of a saved set.
bool SavedEntries(const std::vector<unsigned char> &image, std::vector<FISDirectoryEntry> &entries)
{
    bool fOwnEntry = false;
    for (size_t off = 0;; off += FIS_ENTRY_SIZE) {
        if (off + FIS_ENTRY_SIZE > image.size()) {
            return false; // no end mark: not a directory
        }
        FISDirectoryEntry entry;
        memcpy(&entry, image.data() + off, FIS_ENTRY_SIZE);
        if (static_cast<unsigned char>(entry.name[0]) == 0xFF) {
            break;
        }
        std::string szName = FlashEntryName(entry);
        fOwnEntry = fOwnEntry || strcasecmp(szName.c_str(), UPDT_PART_FIS_DIRECTORY) == 0;
        entries.push_back(entry);
    }
    return fOwnEntry;
}

// Whether every listed partition has a device and a whole saved copy.
bool SavedSetComplete(const std::vector<FISDirectoryEntry> &entries)
{
    for (const FISDirectoryEntry &entry : entries) {
        std::string szName = FlashEntryName(entry);
        std::string szSaved = FlashBackupPath(szName);
        struct stat st;
        if (!SzUPDTGetDeviceByName(szName.c_str()) || lstat(szSaved.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<uint64_t>(st.st_size) != entry.ulSize) {
            syslog(LOG_ERR, "%s(%d): no whole saved copy [%s] of [%s]", "UPDTRestoreFisDirectory", __LINE__,
                   szSaved.c_str(), szName.c_str());
            return false;
        }
    }
    return true;
}

// Whether the device reads whole and its directory holds no entry or has
// no end: a device that cannot be read is left alone, whatever it holds.
bool DirectoryLost(const char *szDevice, uint32_t cbPartition)
{
    FdGuard dev(open(szDevice, O_RDONLY | O_CLOEXEC));
    std::vector<unsigned char> now(cbPartition);
    if (dev.fd < 0 || FlashReadFull(dev.fd, true, now.data(), now.size()) != static_cast<ssize_t>(now.size())) {
        syslog(LOG_ERR, "%s(%d): fail to read [%s], errno = %d", "UPDTRestoreFisDirectory", __LINE__, szDevice, errno);
        return false;
    }
    for (size_t off = 0; off + FIS_ENTRY_SIZE <= now.size(); off += FIS_ENTRY_SIZE) {
        if (now[off] == 0xFF) {
            return off == 0;
        }
    }
    return true;
}

bool ReadSaved(const std::string &szSaved, uint32_t cbPartition, std::vector<unsigned char> &image)
{
    FdGuard file(open(szSaved.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) != cbPartition) {
        return false;
    }
    image.resize(cbPartition);
    return FlashReadFull(file.fd, false, image.data(), image.size()) == static_cast<ssize_t>(image.size());
}

} // namespace

int UPDTRestoreFisDirectory(const char *szDevice)
{
    if (!szDevice) {
        syslog(LOG_ERR, "%s(%d): parameter error ", __func__, __LINE__);
        return -1;
    }
    std::string szSaved = FlashBackupPath(UPDT_PART_FIS_DIRECTORY);
    mtd_info_user info{};
    std::vector<unsigned char> image;
    std::vector<FISDirectoryEntry> entries;
    if (QORVMTDGetDeviceInfo(szDevice, &info, sizeof(info)) != 0 || !ReadSaved(szSaved, info.size, image) ||
        !SavedEntries(image, entries)) {
        syslog(LOG_ERR, "%s(%d): no saved FIS directory [%s] to write back", __func__, __LINE__, szSaved.c_str());
        return -1;
    }
    if (!SavedSetComplete(entries) || !DirectoryLost(szDevice, info.size)) {
        return -1;
    }

    syslog(LOG_ERR, "%s(%d): the FIS directory on [%s] is empty or unreadable: write back the one saved in [%s]",
           __func__, __LINE__, szDevice, szSaved.c_str());
    if (QORVMTDUnlockPartition(szDevice) != 0 || QORVMTDErasePartition(szDevice) != 0) {
        syslog(LOG_ERR, "%s(%d): fail to erase [%s]", __func__, __LINE__, szDevice);
        return -1;
    }
    {
        FdGuard dev(open(szDevice, O_WRONLY | O_CLOEXEC));
        if (dev.fd < 0 || !FlashWriteAll(dev.fd, true, image.data(), image.size()) || dev.Close() != 0) {
            syslog(LOG_ERR, "%s(%d): fail to write [%s], errno = %d", __func__, __LINE__, szDevice, errno);
            return -1;
        }
    }
    FdGuard dev(open(szDevice, O_RDONLY | O_CLOEXEC));
    std::vector<unsigned char> back(image.size());
    if (dev.fd < 0 || FlashReadFull(dev.fd, true, back.data(), back.size()) != static_cast<ssize_t>(back.size()) ||
        back != image) {
        syslog(LOG_ERR, "%s(%d): the FIS directory read back from [%s] is not the saved one", __func__, __LINE__,
               szDevice);
        return -1;
    }
    syslog(LOG_ERR, "%s(%d): the FIS directory on [%s] is written back from [%s] (%zu entries)", __func__, __LINE__,
           szDevice, szSaved.c_str(), entries.size());
    return 0;
}
