// The kernel's memory figures that size caches: total and free memory and
// the buffers and page cache the kernel can give back. Each figure is found
// by its name, since newer kernels put other lines between them.
#include <cstdio>

#include "qlib_err.h"
#include "qorv_sysfacts.h"
#include "qorv_sysfacts_int.h"

int QORVSystemMemInfoGet(QORVMEMINFO *pstMemInfo)
{
    if (!pstMemInfo) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A fixed command line: nothing from outside reaches the shell.
    SysIPipePtr fp(popen("cat /proc/meminfo", "re"));
    if (!fp) {
        QLIB_LOGERR("Fail to read meminfo");
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    struct Figure {
        const char *szFormat;
        unsigned long *pul;
        bool found;
    } figures[] = {
        {"MemTotal: %lu", &pstMemInfo->MemTotal, false},
        {"MemFree: %lu", &pstMemInfo->MemFree, false},
        {"Buffers: %lu", &pstMemInfo->Buffers, false},
        {"Cached: %lu", &pstMemInfo->Cached, false},
    };
    int cFound = 0;
    char szLine[256];
    while (cFound < 4 && fgets(szLine, sizeof(szLine), fp.get())) {
        for (Figure &figure : figures) {
            if (!figure.found && sscanf(szLine, figure.szFormat, figure.pul) == 1) {
                figure.found = true;
                ++cFound;
                break;
            }
        }
    }
    return 0;
}
