// Compares a manifest entry's CRC and size texts with what the work file
// says of the file: both as text, so "0042" is not "42".
#include <cstdio>
#include <cstring>
#include <string>

#include "checksum.h"
#include "checksum_internal.h"
#include "qlib_guard.h"

int QORVChecksumCrcCheck(const char *szCrc, const char *szSize)
{
    FilePtr fp(fopen(CHECKSUM_WORK_FILE, "re"));
    if (!fp) {
        return CHECKSUM_ERR_OPEN;
    }
    char szLine[512];
    if (!fgets(szLine, sizeof(szLine), fp.get()) || szLine[0] == '\0' || szLine[0] == '\n') {
        return CHECKSUM_ERR_MISMATCH;
    }
    const char *p = szLine;
    std::string crc, size;
    if (!szCrc || !szSize || !ChecksumNextField(p, 15, crc) || crc != szCrc || !ChecksumNextField(p, 15, size) ||
        size != szSize) {
        return CHECKSUM_ERR_MISMATCH;
    }
    return CHECKSUM_MATCH;
}
