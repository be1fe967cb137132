// Saves the boot images the patch replaces in "qorvb@ckup" on the data
// volume, so a failed installation can put them back; the partition's
// manifest, which the installation replaces as well, is saved with them.
// The saved copies stay after the run.
//
// An optional image (and a manifest) the partition does not have is nothing to save, and a
// copy of it left by an earlier run is removed, so that putting the images
// back never brings in one the partition did not hold. An optional image
// that is there but cannot be saved fails the backup like any other: it is
// about to be replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "boot_internal.h"
#include "boot_patch.h"
#include "updater.h"

namespace
{

// As "mkdir -p": every missing folder of the path, ending in a folder.
bool MakeFolders(const std::string &szPath)
{
    for (size_t pos = 0; pos != std::string::npos;) {
        pos = szPath.find('/', pos + 1);
        std::string szPart = szPath.substr(0, pos);
        if (mkdir(szPart.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    struct stat st;
    return stat(szPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int QORVBootBackupImages()
{
    std::string szBackup = std::string(gszVolumePath) + "/" + SZ_BOOT_BACKUP_DIR;
    if (!MakeFolders(szBackup)) {
        UPDT_MAIN_LOG("fail to create %s.", szBackup.c_str());
        return -1;
    }
    BootRemoveStaleTemps(szBackup);
    for (const BootSavedFile &saved : BootSavedFiles()) {
        std::string szInstalled = std::string(SZD_BOOT_MOUNT) + "/" + saved.szFile;
        std::string szSaved = szBackup + "/" + saved.szFile;
        struct stat st;
        bool fSaved;
        if (!saved.fMandatory && lstat(szInstalled.c_str(), &st) != 0 && errno == ENOENT) {
            fSaved = unlink(szSaved.c_str()) == 0 || errno == ENOENT;
        } else {
            fSaved = BootCopyReplace(szInstalled, szSaved) == 0;
        }
        if (!fSaved) {
            UPDT_MAIN_LOG("fail to backup images. cp -f %s %s", szInstalled.c_str(), szBackup.c_str());
            return -1;
        }
    }
    return 0;
}
