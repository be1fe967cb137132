// Writes the space map "/tmp/space/space_mapping.xml" that every space
// enumeration reads, a dated copy of it with the member disks of every
// array under "/etc/space" (the newest 20 kept), and the space meta file.
// Writers of these files serialise on the "space" lock file; the map is
// replaced by rename, so a reader sees either the old map or the new one.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_space.h"
#include "qorv_space_int.h"

namespace
{

constexpr int kLockWaitSeconds = 50;
constexpr const char kHistoryPrefix[] = "space_history";

// Makes "/etc/space" (0700); the process's mask is left as it was.
bool HistoryFolderCreate()
{
    // The mask is cleared so the folder gets exactly 0700, and mkdir's errno is saved before the
    // mask is restored so the log below reports mkdir's error. An existing folder counts as
    // success.
    mode_t maskOld = umask(0);
    int ret = mkdir(SPACE_HISTORY_DIR, 0700);
    int nErr = errno;
    umask(maskOld);
    if (ret != 0 && nErr != EEXIST) {
        errno = nErr;
        QLIB_LOGERR("Failed to mkdir : /etc/space , errno=%m");
        return false;
    }
    return true;
}

bool HistoryWrite(const SPACE_INFO *pList)
{
    if (!HistoryFolderCreate()) {
        return false;
    }
    // The stamp "%Y%m%d_%H%M%S" sorts in time order. Two writes in the same second produce the
    // same name and so target the same path. If localtime_r fails or strftime fills nothing, no
    // copy is written and the call fails.
    time_t now = time(nullptr);
    struct tm tmNow;
    char szStamp[32];
    if (!localtime_r(&now, &tmNow) || strftime(szStamp, sizeof(szStamp), "%Y%m%d_%H%M%S", &tmNow) == 0) {
        return false;
    }
    std::string szPath = std::string(SPACE_HISTORY_DIR "/") + kHistoryPrefix + "_" + szStamp + ".xml";
    space::SpaceMapWriter writer{std::string(), space::SPACE_MAP_MODE_HISTORY};
    space::SpaceMapTextWrite(&writer, pList);
    // SpaceFileReplace reports the step that failed. Only "rename" is told apart; every other step
    // is logged as the fopen of the ".tmp" file.
    const char *szStep = nullptr;
    if (!space::SpaceFileReplace(szPath, writer.szText, &szStep)) {
        std::string szTmp = szPath + ".tmp";
        if (std::string(szStep) == "rename") {
            QLIB_LOGERR("Failed to rename '%s' to '%s', errno=%m", szTmp.c_str(), szPath.c_str());
        } else {
            QLIB_LOGERR("Failed to fopen %s, errno=%m", szTmp.c_str());
        }
        return false;
    }
    return true;
}

// Deletes all but the newest copies, by name (the names carry the time).
void HistoryPrune()
{
    DIR *pDir = opendir(SPACE_HISTORY_DIR);
    if (!pDir) {
        QLIB_LOGERR("Failed to opendir '%s', errno=%m", SPACE_HISTORY_DIR);
        return;
    }
    std::vector<std::string> names;
    while (const dirent *pEntry = readdir(pDir)) {
        std::string szName = pEntry->d_name;
        // Only entries whose first 13 characters are "space_history" and that are longer than that
        // are counted. Links and anything that is not a regular file are never deleted.
        if (szName == "." || szName == ".." || szName.size() <= 13 || szName.compare(0, 13, kHistoryPrefix) != 0) {
            continue;
        }
        struct stat st;
        std::string szPath = std::string(SPACE_HISTORY_DIR "/") + szName;
        if (lstat(szPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            names.push_back(szName);
        }
    }
    closedir(pDir);
    std::sort(names.begin(), names.end());
    // After the name sort, the oldest come first. With a keep count of 20 and 23 copies, i runs 0
    // to 2 and deletes the three oldest.
    for (size_t i = 0; i + SPACE_HISTORY_KEEP < names.size(); ++i) {
        std::string szPath = std::string(SPACE_HISTORY_DIR "/") + names[i];
        unlink(szPath.c_str());
    }
}

} // namespace

int QORVSpaceMapFileWrite(const SPACE_INFO *pList, const SPACE_META *pMetaList)
{
    // Waits up to kLockWaitSeconds for the exclusive lock. Without it, nothing is written and no
    // unlock is attempted.
    if (QLIBCFileLock(QLIB_LOCK_SPACE | QLIB_LOCK_EXCLUSIVE, kLockWaitSeconds) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        QLIB_LOGERR("Cannot lock for volume/iSCSI description file. errno=[%X]", static_cast<unsigned>(QLIBCErrGet()));
        return -1;
    }
    // ret stays -1 unless the map and the history copy are both written. The unlock below runs on
    // every path once the lock is held.
    int ret = -1;
    if (QORVSpaceTmpFolderCreate() != 0) {
        QLIB_LOGERR("Failed to create '/tmp/space'");
    } else {
        space::SpaceMapWriter writer{std::string(), space::SPACE_MAP_MODE_MAP};
        space::SpaceMapTextWrite(&writer, pList);
        const char *szStep = nullptr;
        if (!space::SpaceFileReplace(SPACE_MAP_FILE, writer.szText, &szStep)) {
            if (std::string(szStep) == "rename") {
                QLIB_LOGERR("Failed to rename /tmp/space/space_mapping.xml.tmp to /tmp/space/space_mapping.xml, "
                            "errno=%m");
            } else {
                QLIB_LOGERR("Failed to fopen '/tmp/space/space_mapping.xml.tmp', errno=%m");
            }
            QLIB_ERR_SET(ERR_WRITE);
        } else {
            // Pruning runs even when the copy failed. The call then fails with ERR_WRITE although
            // the map has already been replaced.
            bool blHistory = HistoryWrite(pList);
            HistoryPrune();
            if (blHistory) {
                // A failed meta dump is only logged; it does not turn success into failure.
                if (QORVSpaceMetaDump2File(pMetaList) != 0) {
                    QLIB_LOGERR("Failed to dump space meta data");
                }
                ret = 0;
            } else {
                QLIB_ERR_SET(ERR_WRITE);
            }
        }
    }
    if (QLIBCFileUnlock(QLIB_LOCK_SPACE) != 0) {
        QLIB_LOGERR("Failed to unlock for volume/iSCSI description file. errno=[%X]",
                    static_cast<unsigned>(QLIBCErrGet()));
    }
    return ret;
}
