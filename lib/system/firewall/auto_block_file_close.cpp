// Unlocks and closes a file of the auto-block list.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qorv_firewall.h"

int QORVAutoBlockFileClose(int fd)
{
    if (fd < 0) {
        return fd;
    }
    if (flock(fd, LOCK_UN) != 0) {
        QLIB_LOGERR("Fail to unlock autoblock file, errno=[%d/%m]", errno);
    }
    return close(fd);
}
