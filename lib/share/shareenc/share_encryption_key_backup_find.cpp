// A share's key backup is the first "NAME@<seconds>" file of the key folder
// whose name part matches the share's name in any case.
#include <dirent.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_utf8.h"
#include "qorv_shareenc.h"

// Returns 1 with the path in szBuf, 0 when no entry matches, or -1 when the arguments are bad or
// the folder cannot be opened.
int ShareEncryptionKeyBackupFind(const char *szKeyDir, PQORVSHAREENCACTION pAction, char *szBuf, int cbBuf)
{
    if (!szKeyDir || !pAction || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    DIR *pDir = opendir(szKeyDir);
    if (!pDir) {
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("can't open dir [%s][0x%04X %s:%d]", szKeyDir, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    int found = 0;
    struct dirent *pEnt;
    // Entries come in directory order, so with several backups the first one read wins, not the
    // newest.
    while (!found && (pEnt = readdir(pDir)) != nullptr) {
        const char *szAt = strchr(pEnt->d_name, '@');
        if (!szAt) {
            continue;
        }
        // The owner is the text before the first '@': "Music@123" matches a share named "music".
        std::string owner(pEnt->d_name, static_cast<size_t>(szAt - pEnt->d_name));
        if (QLIBCUnicodeUTF8StrCaseCmp(owner.c_str(), pAction->szName) != 0) {
            continue;
        }
        std::string path = std::string(szKeyDir) + "/" + pEnt->d_name;
        // A path that would not fit with its terminator is skipped rather than truncated.
        if (path.size() >= static_cast<size_t>(cbBuf)) {
            continue;
        }
        memcpy(szBuf, path.c_str(), path.size() + 1);
        found = 1;
    }
    closedir(pDir);
    return found;
}
