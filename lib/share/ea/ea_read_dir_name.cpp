// Folder walks that only want names.
#include <dirent.h>

#include <cstring>

#include "qorv_ea.h"

// Returns the next name other than "." and "..", or null at the end. One static buffer is reused
// by every call from every caller.
char *EAReadDirName(DIR *pDir)
{
    static char s_szName[256];
    if (!pDir) {
        return nullptr;
    }
    struct dirent *pEnt;
    while ((pEnt = readdir(pDir)) != nullptr) {
        if (strcmp(pEnt->d_name, ".") != 0 && strcmp(pEnt->d_name, "..") != 0) {
            // Longer names are cut to 255 bytes.
            strncpy(s_szName, pEnt->d_name, sizeof(s_szName) - 1);
            s_szName[sizeof(s_szName) - 1] = '\0';
            return s_szName;
        }
    }
    return nullptr;
}
