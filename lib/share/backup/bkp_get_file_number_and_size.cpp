// Counts the regular files below a folder and their bytes, for the
// progress of a backup; links and special files are not counted.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

// Adds to *pullCount and *pullBytes without resetting them, so the caller starts them at zero. For
// example, a file of 10 bytes plus a sub-folder holding a file of 5 bytes adds 2 and 15.
int QORVBkpGetFileNumberAndSize(const char *szPath, uint64_t *pullCount, uint64_t *pullBytes, QORVBKPCHECKFN pfnCheck)
{
    if (!szPath || !pullCount || !pullBytes) {
        QLIB_LOGERR("Input bad parameter.");
        return -1;
    }
    // pfnCheck sees each folder and the running count before the folder is opened. A nonzero
    // result aborts the whole walk with -1.
    if (pfnCheck && pfnCheck(szPath, *pullCount) != 0) {
        return -1;
    }
    DIR *pDir = opendir(szPath);
    if (!pDir) {
        QLIB_LOGERR("Open dir failed. [%s]", szPath);
        return -1;
    }
    int ret = 0;
    struct dirent *pEnt;
    while ((pEnt = readdir(pDir)) != nullptr) {
        if (strcmp(pEnt->d_name, ".") == 0 || strcmp(pEnt->d_name, "..") == 0) {
            continue;
        }
        std::string entry = std::string(szPath) + "/" + pEnt->d_name;
        struct stat st;
        // lstat does not follow links, so a link to a folder is neither descended into nor
        // counted. An entry that cannot be examined is logged and skipped.
        if (lstat(entry.c_str(), &st) != 0) {
            QLIB_LOGERR("stat failed, %s .", entry.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A failure in any sub-folder stops this folder's loop and passes -1 upward, and the
            // stream is still closed.
            if (QORVBkpGetFileNumberAndSize(entry.c_str(), pullCount, pullBytes, pfnCheck) != 0) {
                QLIB_LOGERR("QORVBkpGetFileNumberAndSize() failed, %s.", entry.c_str());
                ret = -1;
                break;
            }
        } else if (S_ISREG(st.st_mode)) {
            ++*pullCount;
            *pullBytes += static_cast<uint64_t>(st.st_size);
        }
    }
    closedir(pDir);
    return ret;
}
