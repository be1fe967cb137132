// Writes the calling process's id into its pid file, for the daemons and
// scripts that signal or watch it.
#include <unistd.h>

#include <cstdio>

#include "qlib_err.h"
#include "qlib_proc.h"

int QLIBCProcPidFileWrite(const char *szPath)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FILE *fp = fopen(szPath, "we");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    bool written = fprintf(fp, "%u\n", static_cast<unsigned>(getpid())) > 0;
    if (fclose(fp) != 0 || !written) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
