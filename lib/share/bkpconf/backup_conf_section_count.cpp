// Counts the section header lines of a set file: how many records a full
// read of it has to hold.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_bkpconf.h"

int QORVBackupConfSectionCount(const char *szPath)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(szPath, &st) != 0) {
        return 0;
    }
    FilePtr fp(fopen(szPath, "re"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char *szLine = nullptr;
    size_t cbAlloc = 0;
    ssize_t cbLine;
    int nCount = 0;
    while ((cbLine = getline(&szLine, &cbAlloc, fp.get())) >= 0) {
        if (QLIBCFileIsSectionLine(szLine, static_cast<int>(cbLine)) > 0) {
            nCount++;
        }
    }
    free(szLine);
    return nCount;
}
