// Appends one line to a log file and syncs it, so the line survives a
// power loss right after an update step. The text is never a format.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "qlib_err.h"

int QLIBCErrorLogSet(const char *szPath, const char *szText)
{
    if (!szPath || !szText) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FILE *fp = fopen(szPath, "a+e");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    size_t cbText = strlen(szText);
    if (fwrite(szText, 1, cbText, fp) != cbText || fputc('\n', fp) == EOF) {
        QLIB_ERR_SET(ERR_WRITE);
        fclose(fp);
        return -1;
    }
    fflush(fp);
    fsync(fileno(fp));
    fclose(fp);
    return 0;
}
