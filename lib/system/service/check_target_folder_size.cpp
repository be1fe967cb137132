// Whether a service folder fits on the volume it is to be moved to: the
// regular files below it against the new volume's free space. A free space
// that cannot be read counts as none, so the move is refused rather than
// started on a volume that may fill up half-way.
#include <syslog.h>

#include <cstdint>
#include <string>

#include "qorv_fs.h"
#include "qorv_service.h"

int CheckTargetFolderSize(const char *szFolder, const char *szSubFolder, const char *szOldVolume,
                          const char *szNewVolume)
{
    if (!szFolder || !*szFolder || !szOldVolume || !*szOldVolume || !szNewVolume || !*szNewVolume ||
        (szSubFolder && !*szSubFolder)) {
        syslog(LOG_ERR, "%s(%d) Bad parameters.", __func__, __LINE__);
        return -1;
    }
    std::string folder = std::string(szOldVolume) + "/";
    if (szSubFolder) {
        folder += std::string(szSubFolder) + "/";
    }
    folder += szFolder;
    uint64_t ullNeeded = QORVFSGetFullDirSize(folder.c_str());
    uint64_t ullFree = QORVFSGetFSAvailSize(szNewVolume);
    return ullFree < ullNeeded ? 1 : 0;
}
