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
    fflush(fp);
    fsync(fileno(fp));
    return fclose(fp) == 0 ? 0 : -1;
}
