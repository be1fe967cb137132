// Reads the process id a pid file holds ("%u\n"): 0 when it holds none
// that can name a process.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "qlib_err.h"
#include "qlib_proc.h"

int QLIBCProcPidFileRead(const char *szPath)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FILE *fp = fopen(szPath, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char szText[32] = {};
    size_t cb = fread(szText, 1, sizeof(szText) - 1, fp);
    (void)fclose(fp);
    szText[cb] = '\0';

    const char *p = szText;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (!isdigit(static_cast<unsigned char>(*p))) {
        return 0;
    }
    errno = 0;
    unsigned long ulPid = strtoul(p, nullptr, 10);
    // A number no process id can be is no id at all.
    if (errno == ERANGE || ulPid > INT_MAX) {
        return 0;
    }
    return static_cast<int>(ulPid);
}
