// A backed-up file loses its archive bit, so the next incremental backup
// passes it over until it is written again.
#include <fcntl.h>
#include <syslog.h>

#include <cerrno>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_backup.h"

int QORVBackupCleanFileArchiveBit(const char *szFile)
{
    if (!szFile) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FdGuard fd(open(szFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.fd < 0) {
        QLIB_LOGERR("open() failed!! szFile=[%s], errno=[%d/%m]", szFile, errno);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    PLATFcntlSmbAttr(fd.fd, PLAT_F_CLRSMB_ARCHIVE);
    return 0;
}
