// Appends one line to a log file and syncs it, so the line survives a
// power loss right after an update step. The text is never a format.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "qlib_err.h"
#include "qlib_guard.h"

int QLIBCErrorLogSet(const char *szPath, const char *szText)
{
    if (!szPath || !szText) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(fopen(szPath, "a+e"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // A short line stays in the stream's buffer until the flush: a full
    // disk shows only there or at the close.
    size_t cbText = strlen(szText);
    if (fwrite(szText, 1, cbText, fp.get()) != cbText || fputc('\n', fp.get()) == EOF || fflush(fp.get()) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    fsync(fileno(fp.get()));
    if (fclose(fp.release()) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
