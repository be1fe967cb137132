// String helpers shared by the file readers and most families: the trimming
// rule of every configuration reader, splitting into string lists, first-
// occurrence replacement, ASCII lower-casing, the colon escaping of stored
// records, formatted heap strings, joining, and the buffer primitives that
// grow the core library's heap buffers.
#pragma once

#include <cstddef>

#include "qlib_szlist.h"

// Trims tab, line feed, carriage return and space at both ends, then one
// pair of enclosing double quotes from a text of at least two characters.
// Writes into szDst, which must hold strlen(szSrc) + 1 bytes (the result is
// never longer), or in place when szDst is null or szSrc. szDst may not
// point into szSrc's text after its first byte. Returns the new length, or
// -1 (0x0D00).
int QLIBCStrTrimSpace(char *szSrc, char *szDst);

// The next non-empty field of *ppsz split at any byte of szDelims, cut out
// in place (the delimiter after it becomes a NUL); *ppsz moves past it, to
// null after the last field. Null when no field is left.
char *QLIBCStrTokNext(char **ppsz, const char *szDelims);

// Pushes every field of szSrc split at any byte of szDelims into the
// caller's list: with empty fields (Sep) or without (Tok). Returns the
// number of fields pushed, or -1.
int QLIBCStrSep(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl);
int QLIBCStrTok(const char *szSrc, const char *szDelims, PQLIBSZLIST *ppsl);

// Pushes the trimmed key and the trimmed value of "key=value" (split at the
// first "="). 0, or -1 (0x0D00 for no "=" or an empty key).
int QLIBCStrSepPair(const char *szLine, PQLIBSZLIST *ppsl);

// Replaces the first occurrence of szOld by szNew into szDst of cbDst
// bytes, or in place in szSrc (szDst null or szSrc) whose buffer holds cbDst
// bytes. cbDst must hold the whole result with its NUL (0x0100 otherwise,
// checked before searching). 1 when replaced, 0 when szOld does not occur
// (nothing written), -1 on error.
int QLIBCStrReplace(char *szSrc, const char *szOld, const char *szNew, char *szDst, size_t cbDst);
// QLIBCStrReplace with the empty text.
int QLIBCStrDelete(char *szSrc, const char *szOld, char *szDst, size_t cbDst);

// Lower-cases the bytes "A" to "Z" into szDst of cbDst bytes, or in place
// when szDst is null; reserved is not used (pass 0). Returns the result, or
// null (0x0D00, 0x0100).
char *QLIBCStrCaseLower(char *szSrc, int reserved, char *szDst, size_t cbDst);

// Colon escaping of texts stored in colon-separated records: ':' is ";,"
// and ';' is ";;". Return the result's length, or -1 (0x0D00; 0x0100 when
// the result and its NUL do not fit). Decoding ends at a ';' followed by
// anything else.
int QLIBCStrEncodeColon(const char *szSrc, char *szDst, size_t cbDst);
int QLIBCStrDecodeColon(const char *szSrc, char *szDst, size_t cbDst);

// Formats into a new heap string, freed with QLIBCStrFree; null on failure.
char *QLIBCStrGet(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
void QLIBCStrFree(char *szStr);

// Formats into the caller's heap buffer pszNew of *pcbAlloc bytes, growing
// it as needed (null starts a new 256-byte buffer); stores the final size
// in *pcbAlloc and the length in *pcchOut when given. Returns the buffer,
// possibly moved, or null; after a failed formatting or growth the caller's
// buffer has been freed.
char *QLIBCStrSet(char *pszNew, size_t *pcbAlloc, size_t *pcchOut, const char *szFormat, ...)
    __attribute__((format(printf, 4, 5)));

// Joins the non-null texts of rgszItems with szSep into the caller's heap
// buffer *pszOut of *pcbOut bytes, allocated or grown as needed. 0, or -1.
int QLIBStrJoin(const char *const *rgszItems, int nCount, const char *szSep, char **pszOut, size_t *pcbOut);

// Makes the heap buffer *ppData of recorded size *pcbAlloc at least cbNeed
// bytes: a null buffer gets cbNeed zeroed bytes, a smaller one is grown, a
// large enough one is left alone; the recorded size follows. 0, or -1
// (0x0D00; 0x0200, after which a grown buffer has been freed and *ppData is
// null).
int QLIBCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed);

// malloc() for a null block, realloc() otherwise; null for size 0. Whenever
// it returns null for a non-null block, that block has been freed.
void *QLIBCRealloc(void *pBlock, size_t cb);
