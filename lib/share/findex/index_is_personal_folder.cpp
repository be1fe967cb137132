// /volumeN/homes/USER/FOLDER (or below it) in the share named "homes".
#include <strings.h>

#include <cstring>
#include <string>

#include "qorv_findex.h"
#include "qorv_findex_int.h"

int IndexIsPersonalFolder(const char *szPath, const char *szFolder, char *szUser, int cbUser)
{
    // Only paths that begin with "/volume" are considered. Any other absolute or relative path is
    // rejected.
    if (!szPath || !szFolder || strncmp(szPath, "/volume", 7) != 0) {
        return 0;
    }
    std::string path(szPath);
    size_t homes = path.find('/', 1);
    // "homes/" is matched in any letter case but must have the slash, so the homes share itself is
    // never a personal folder.
    if (homes == std::string::npos || strncasecmp(path.c_str() + homes + 1, "homes/", 6) != 0) {
        return 0;
    }
    size_t user = homes + 7;
    size_t folder = path.find('/', user);
    // Rejects a path with no folder below the user, as well as an empty user name such as
    // "homes//photo".
    if (folder == std::string::npos || folder == user) {
        return 0;
    }
    size_t cbFolder = strlen(szFolder);
    // The folder name is matched case-sensitively and must end there or at a '/', so "photos" does
    // not match "photo".
    if (path.compare(folder + 1, cbFolder, szFolder) != 0 ||
        (path.size() > folder + 1 + cbFolder && path[folder + 1 + cbFolder] != '/')) {
        return 0;
    }
    findex::ShareOf share(szPath);
    if (!share.p || strcmp(share.p->szName, "homes") != 0) {
        return 0;
    }
    if (szUser && cbUser > 0) {
        std::string name = path.substr(user, folder - user);
        // Truncates to fit, with the terminator. For example, cbUser 4 and user "alice" give
        // "ali".
        size_t n = name.size() < static_cast<size_t>(cbUser) ? name.size() : static_cast<size_t>(cbUser) - 1;
        memcpy(szUser, name.data(), n);
        szUser[n] = '\0';
    }
    return 1;
}
