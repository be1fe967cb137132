// Whether a pending non-blocking connect that select() reported finished
// with success: the socket's own error is the answer.
#include <sys/socket.h>

#include "qorv_net_int.h"

int NetIConnectCheck(int fd, fd_set *pReadSet, fd_set *pWriteSet)
{
    // A descriptor beyond what a set holds can be in neither.
    if (fd < 0 || fd >= FD_SETSIZE) {
        return 0;
    }
    if (!(pReadSet && FD_ISSET(fd, pReadSet)) && !(pWriteSet && FD_ISSET(fd, pWriteSet))) {
        return 0;
    }
    return qnet::ConnectSucceeded(fd) ? 1 : 0;
}
