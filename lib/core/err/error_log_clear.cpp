// Empties a log file (creating it when missing). A path that cannot be
// opened is not an error: there is then nothing to clear.
#include <unistd.h>

#include <cstdio>

#include "qlib_err.h"

int QLIBCErrorLogClear(const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    FILE *fp = fopen(szPath, "we");
    if (!fp) {
        return 0;
    }
    // Nothing was written through the stream, so there is nothing to flush.
    fsync(fileno(fp));
    return fclose(fp) == 0 ? 0 : -1;
}
