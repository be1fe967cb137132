// Deletes the first occurrence of a text, into a second buffer or in place.
#include "qlib_str.h"

int QLIBCStrDelete(char *szSrc, const char *szOld, char *szDst, size_t cbDst)
{
    return QLIBCStrReplace(szSrc, szOld, "", szDst, cbDst);
}
