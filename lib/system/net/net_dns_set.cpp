// Makes a server the static DNS server: it is staged in
// "/etc/resolv.conf.static" and the DNS mode switched to static, whose
// resolver update installs the staged file as "/etc/resolv.conf".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qlib_fd.h"
#include "qlib_file.h"
#include "qorv_net_int.h"

namespace
{

const char kStaticTmp[] = "/etc/resolv.conf.static.tmp";
const char kStatic[] = "/etc/resolv.conf.static";

} // namespace

int QORVNetDNSSet(const char *szDNS)
{
    if (!checkDNSIp(szDNS)) {
        QLIB_LOG_INVALID_ARG("FALSE != checkDNSIp(szDNS)", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    {
        // A file left at the fixed name, or a link planted there, is
        // replaced, never written through.
        unlink(kStaticTmp);
        FdGuard fd(open(kStaticTmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.fd < 0) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        std::string line = std::string("nameserver\t") + szDNS + "\n";
        if (write(fd.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || fsync(fd.fd) != 0 ||
            fd.Close() != 0) {
            QLIB_ERR_SET(ERR_WRITE);
            unlink(kStaticTmp);
            return -1;
        }
    }
    if (rename(kStaticTmp, kStatic) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        unlink(kStaticTmp);
        return -1;
    }
    int ret = QORVNetDNSModeSet("static") == 0 ? 0 : -1;
    unlink(kStaticTmp);
    return ret;
}
