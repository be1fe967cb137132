// Compares a manifest entry's CRC and size texts with what the work file
// says of the file: both as text, so "0042" is not "42". The work file lies
// in "/tmp", where a local user may plant its name: only root's own file
// there is read, never one reached through a link.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "checksum.h"
#include "checksum_internal.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"

int QORVChecksumCrcCheck(const char *szCrc, const char *szSize)
{
    int fd = QLIBCFdOpenOwn(CHECKSUM_WORK_FILE, O_RDONLY, 0);
    if (fd < 0) {
        if (errno != ENOENT) {
            QLIB_LOGERR("%s is not a file of root's own: %s", CHECKSUM_WORK_FILE, strerror(errno));
        }
        return CHECKSUM_ERR_OPEN;
    }
    FilePtr fp(fdopen(fd, "r"));
    if (!fp) {
        close(fd);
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
