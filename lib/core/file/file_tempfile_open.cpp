// Creates a uniquely named file from a template ending in "XXXXXX" (the
// template receives the name) and returns it open for writing.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "qlib_err.h"
#include "qlib_file.h"

FILE *QLIBCFileTempfileOpen(char *szTemplate)
{
    if (!szTemplate) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    int fd = mkstemp(szTemplate);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return nullptr;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        close(fd);
        unlink(szTemplate);
        QLIB_ERR_SET(ERR_OPEN);
        return nullptr;
    }
    return fp;
}
