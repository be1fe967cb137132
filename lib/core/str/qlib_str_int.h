// What the string helpers share: the trim characters, the formatting step
// behind the heap-string printers and the split into a string list.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "qlib_err.h"
#include "qlib_str.h"

inline bool StrIsTrimChar(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Formats into the heap buffer *ppsz of *pcbAlloc bytes, growing it to the
// result's size when needed. Returns the length, or -1: 0x0D00 for refused
// arguments (the buffer untouched), 0x3100 when formatting fails and 0x0200
// when the buffer cannot grow (in both the buffer is freed, *ppsz null).
int StrVFormat(char **ppsz, size_t *pcbAlloc, const char *szFormat, va_list args) __attribute__((format(printf, 3, 0)));

// Splits a copy of szSrc with pfnNext (strsep, or the walk that skips empty
// fields) and pushes every field into the caller's list. The count pushed,
// or -1 (0x0D00 refused arguments, 0x0200 no copy, or the push's code).
int StrSplitInto(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl,
                 char *(*pfnNext)(char **ppsz, const char *szDelims));
