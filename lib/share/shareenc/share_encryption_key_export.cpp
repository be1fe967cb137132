// Sends the share's export file (made beforehand by a save in the export
// mode) to standard output as a download, and removes it on every path.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_shareenc_int.h"

namespace shareenc
{

int KeyExport(PQORVSHAREENCACTION pAction)
{
    std::string path = std::string(QORV_ENC_EXPORT_PREFIX) + pAction->szName;
    FdGuard fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
        QLIB_LOG(LOG_DEBUG, "%s open failed.", path.c_str());
        QLIB_ERR_SET(ERR_NOT_EXIST);
        unlink(path.c_str());
        return -1;
    }
    int ret = 0;
    if (printf("Content-Type:application/octet-stream\n") < 0 ||
        printf("Content-Disposition:inline; filename=\"%s.key\"\n\n", pAction->szName) < 0) {
        ret = -1;
    }
    char buf[64];
    ssize_t cb;
    while (ret == 0 && (cb = read(fd.fd, buf, sizeof(buf))) > 0) {
        if (fwrite(buf, 1, static_cast<size_t>(cb), stdout) != static_cast<size_t>(cb)) {
            QLIB_LOGERR("after write");
            ret = -1;
        }
    }
    if (fflush(stdout) != 0) {
        ret = -1;
    }
    unlink(path.c_str());
    if (ret != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
    }
    return ret;
}

} // namespace shareenc
