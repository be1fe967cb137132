// Puts the images saved in "qorvb@ckup" back into the boot partition after
// a failed installation, with the manifest saved beside them.
//
// The images go back in the reverse order of their installation: each one
// then finds at least the room its new image had taken; one without room
// beside it (the installation wrote it in place) goes back in place. An
// image that still holds its saved bytes is left alone, and an optional
// image (or a manifest) with no saved copy, which the partition did not
// have, is removed again. A failure does not stop the others from going
// back.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "boot_internal.h"
#include "boot_patch.h"
#include "updater.h"

int QORVBootRestoreImages()
{
    std::string szBackup = std::string(gszVolumePath) + "/" + SZ_BOOT_BACKUP_DIR;
    std::vector<BootSavedFile> files = BootSavedFiles();
    int ret = 0;
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        std::string szSaved = szBackup + "/" + it->szFile;
        std::string szInstalled = std::string(SZD_BOOT_MOUNT) + "/" + it->szFile;
        struct stat st;
        bool fBack;
        if (!it->fMandatory && lstat(szSaved.c_str(), &st) != 0 && errno == ENOENT) {
            fBack = unlink(szInstalled.c_str()) == 0 || errno == ENOENT;
        } else {
            // Without room beside the image it goes back in place: the saved
            // copy stays whatever happens, so a failure can be put right.
            fBack = BootSameContent(szSaved, szInstalled) || BootCopyReplace(szSaved, szInstalled) == 0 ||
                    (errno == ENOSPC && BootCopyInPlace(szSaved, szInstalled) == 0);
        }
        if (!fBack) {
            syslog(LOG_ERR, "%s(%d): fail to restore images.", __FILE_NAME__, __LINE__);
            ret = -1;
        }
    }
    return ret;
}
