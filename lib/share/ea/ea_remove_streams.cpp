// Deletes the streams of one entry: its per-entry folder of the older
// layout (mode 0) or its two stream files (mode 1). The EA folder goes with
// its last stream. Names are removed in their folders' descriptors, never
// through a link put at an EA folder's name.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../qorv_share_names_int.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

namespace ea
{
// Set while QORVEARemoveKeepResource runs.
bool g_bKeepResource = false;
} // namespace ea

namespace
{

// Mode-0 removal. Returns 0 when the per-entry folder is absent or cannot be opened; the second
// case still sets the error record.
int RemoveEntryFolder(const char *szPath)
{
    char szDir[4096];
    if (QORVEADirPath(0, szPath, szDir, sizeof(szDir)) != 0) {
        return -1;
    }
    struct stat st;
    // With no per-entry folder, the EA folder may still be empty and is offered for removal.
    if (lstat(szDir, &st) != 0) {
        EARemoveEADir(szDir);
        return 0;
    }
    // Opened through its parent's descriptor, so a link put at the name is not followed.
    sharenames::Place place(szDir);
    int fdDir = place.Ok() ? place.OpenAsFolder() : -1;
    DIR *pDir = fdDir >= 0 ? fdopendir(fdDir) : nullptr;
    if (!pDir) {
        if (fdDir >= 0) {
            close(fdDir);
        }
        QLIB_ERR_SET(ERR_OPEN);
        return 0;
    }
    int ret = 0;
    struct dirent *pEnt;
    while ((pEnt = readdir(pDir)) != nullptr) {
        if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) {
            continue;
        }
        // Only non-folders can be unlinked this way. The first failure stops the walk and leaves
        // the folder in place.
        if (unlinkat(dirfd(pDir), pEnt->d_name, 0) != 0) {
            std::string entry = std::string(szDir) + "/" + pEnt->d_name;
            QLIB_LOGERR("Fail to remove %s. %s", entry.c_str(), strerror(errno));
            ret = -1;
            break;
        }
    }
    closedir(pDir);
    if (ret != 0) {
        return -1;
    }
    if (unlinkat(place.Dir(), place.Name(), AT_REMOVEDIR) != 0) {
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    // EARemoveEADir drops the last component, so this offers the EA folder itself.
    EARemoveEADir(szDir);
    return 0;
}

int RemoveStreamFiles(const char *szPath)
{
    char szDir[4096];
    struct stat st;
    // With no EA folder there is nothing to remove, and that counts as success.
    if (QORVEADirPath(1, szPath, szDir, sizeof(szDir)) != 0 || lstat(szDir, &st) != 0) {
        return 0;
    }
    char szStream[4096];
    char szResource[4096];
    if (EAPath(1, szPath, QORV_EA_STREAM, szStream, sizeof(szStream)) != 0 ||
        EAPath(1, szPath, QORV_EA_RESOURCE, szResource, sizeof(szResource)) != 0) {
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    if (!ea::RemoveStream(szStream)) {
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    // In keep-resource mode the stream is already gone, but -1 is returned and the EA folder is
    // kept for the resource file.
    if (ea::g_bKeepResource) {
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    if (!ea::RemoveStream(szResource)) {
        QLIB_ERR_SET(ERR_RMDIR);
        return -1;
    }
    // Cutting the resource path's last component names the EA folder, which goes only if empty
    // apart from a cover image.
    EARemoveEADir(szResource);
    return 0;
}

} // namespace

// Mode 0 takes the per-entry folder; any other mode takes the stream files.
int EARemoveStreams(int mode, const char *szPath)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return mode == 0 ? RemoveEntryFolder(szPath) : RemoveStreamFiles(szPath);
}
