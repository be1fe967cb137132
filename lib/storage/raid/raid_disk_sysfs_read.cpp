// The first line of one of the md driver's sysfs files, line end kept.
#include <syslog.h>

#include <climits>
#include <cstdio>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_raid.h"

int RaidDiskSysfsRead(const char *szPath, char *szBuf, size_t cbBuf)
{
    // The buffer needs room for at least one byte and the NUL, and must fit fgets's int size.
    if (!szPath || !szBuf || cbBuf < 2 || cbBuf > INT_MAX) {
        QLIB_LOG(LOG_DEBUG, "parameter error");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr file(fopen(szPath, "re"));
    if (!file) {
        QLIB_LOG(LOG_DEBUG, "Failed to fopen %s, errno=%m", szPath);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // fgets stops after the newline or at cbBuf - 1 bytes, so a longer line is cut. An empty file
    // is an error.
    if (!fgets(szBuf, static_cast<int>(cbBuf), file.get())) {
        QLIB_LOG(LOG_DEBUG, "Failed to fgets %s, errno=%m", szPath);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}
