// Reads a file into a string list, one item per line with its line feed;
// a line of 1024 bytes or more arrives as several items.
#include <cstdio>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileReadLines(const char *szFile, PQLIBSZLIST *ppsl)
{
    if (!szFile || !ppsl || !*ppsl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char szPiece[1024];
    while (fgets(szPiece, sizeof(szPiece), fp.get())) {
        if (QLIBCSzListPush(ppsl, szPiece) < 0) {
            return -1;
        }
    }
    return feof(fp.get()) ? 0 : -1;
}
