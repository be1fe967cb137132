// Splits a text into the caller's string list at any of the delimiters,
// skipping empty fields (runs of blanks between words, for instance).
#include "qlib_str_int.h"

int QLIBCStrTok(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl)
{
    return StrSplitInto(szSrc, szDelims, ppsl, QLIBCStrTokNext);
}
