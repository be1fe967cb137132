// Makes a text one word of a shell command line by putting a backslash in
// front of every byte.
#include "qlib_proc.h"

int QLIBCProcArgEscape(const char *szText, char *szBuf, size_t cbBuf)
{
    if (!szText || !szBuf || cbBuf == 0) {
        return -1;
    }
    size_t iOut = 0;
    for (const char *p = szText; *p; ++p) {
        // A pair goes in only whole, with room left for the NUL.
        if (cbBuf - iOut < 3) {
            szBuf[iOut] = '\0';
            return -1;
        }
        szBuf[iOut++] = '\\';
        szBuf[iOut++] = *p;
    }
    szBuf[iOut] = '\0';
    return 0;
}
