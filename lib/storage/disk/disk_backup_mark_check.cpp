// Tells whether an external disk was prepared as a backup disk: a tool
// outside this system writes its mark, a text with its NUL, at the start of
// a fixed sector.
#include <cstring>

#include "qorv_disk.h"

int QORVDiskBackupMarkCheck(const char *szDev, unsigned char *pBuf)
{
    if (QORVReadOneSectorFromDev(szDev, DISK_BACKUP_MARK_SECTOR, pBuf) != 0) {
        return -1;
    }
    return memcmp(pBuf, DISK_BACKUP_MARK, sizeof(DISK_BACKUP_MARK)) == 0 ? 0 : -1;
}
