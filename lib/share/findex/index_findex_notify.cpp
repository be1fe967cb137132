// Tells the file-index daemon that a share's index came or goes: one
// 500-byte request per connection, one 32-bit reply. The socket's name lies
// in "/tmp", where any user may bind a listener of its own while the daemon
// is not running, so the request goes only to a listener that is root.
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_findex.h"

int QORVIndexFindexNotify(const char *szShare, int op)
{
    if (!IndexSupportLoad()) {
        QLIB_ERR_SET(ERR_FINDEX_NOT_SUPPORTED);
        return -1;
    }
    if (!szShare) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    unsigned char request[500] = {};
    int32_t op32 = op;
    memcpy(request, &op32, sizeof(op32));
    memcpy(request + 4, szShare, strnlen(szShare, 492));
    FdGuard fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    struct sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, QORV_FINDEX_SOCKET, sizeof(QORV_FINDEX_SOCKET) - 1);
    socklen_t cbAddr = static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + sizeof(QORV_FINDEX_SOCKET) - 1);
    if (connect(fd.fd, reinterpret_cast<struct sockaddr *>(&addr), cbAddr) != 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    struct ucred peer = {};
    socklen_t cbPeer = sizeof(peer);
    if (getsockopt(fd.fd, SOL_SOCKET, SO_PEERCRED, &peer, &cbPeer) != 0 || cbPeer != sizeof(peer) || peer.uid != 0) {
        QLIB_LOGERR("%s is not the file-index daemon's (listener uid %d): nothing sent", QORV_FINDEX_SOCKET,
                    cbPeer == sizeof(peer) ? static_cast<int>(peer.uid) : -1);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (write(fd.fd, request, sizeof(request)) != static_cast<ssize_t>(sizeof(request))) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    int32_t reply = -1;
    size_t got = 0;
    while (got < sizeof(reply)) {
        ssize_t n = read(fd.fd, reinterpret_cast<char *>(&reply) + got, sizeof(reply) - got);
        if (n <= 0) {
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        got += static_cast<size_t>(n);
    }
    return reply >= 0 ? 0 : -1;
}
