// Splits a text into the caller's string list at any of the delimiters,
// keeping empty fields, so field positions of a record stay as they are.
#include <cstring>

#include "qlib_str_int.h"

int QLIBCStrSep(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl)
{
    return StrSplitInto(szSrc, szDelims, ppsl, strsep);
}
