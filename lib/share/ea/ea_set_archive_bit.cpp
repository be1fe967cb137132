// Marks a file for backup after its streams changed, as a write would. The
// entry lies in a share: a link there is not followed, and a FIFO does not
// stall the open.
#include <fcntl.h>

#include "platform.h"
#include "qlib_fd.h"
#include "qorv_ea.h"

int EASetArchiveBit(const char *szPath)
{
    if (!szPath) {
        return -1;
    }
    FdGuard fd(open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0) {
        return -1;
    }
    return PLATFcntlSmbAttr(fd.fd, PLAT_F_SETSMB_ARCHIVE);
}
