// Sends the share's export file (made beforehand by a save in the export
// mode) to standard output as a download, and removes it on every path.
// The file lies in "/tmp": only root's own file is sent, never what another
// user put at its name (a link or a hard link to another file, a FIFO).
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_shareenc_int.h"

namespace
{

// The name goes whatever stood there; a folder another user left empty
// there goes too, or it would stop every later export.
void RemoveExportName(const std::string &path)
{
    if (unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) {
        rmdir(path.c_str());
    }
}

} // namespace

namespace shareenc
{

int KeyExport(PQORVSHAREENCACTION pAction)
{
    std::string path = std::string(QORV_ENC_EXPORT_PREFIX) + pAction->szName;
    FdGuard fd(QLIBCFdOpenOwn(path.c_str(), O_RDONLY, 0));
    if (fd.fd < 0) {
        if (errno == ENOENT) {
            QLIB_LOG(LOG_DEBUG, "%s open failed.", path.c_str());
        } else {
            QLIB_LOGERR("%s refused (errno %d): not a file of root's", path.c_str(), errno);
        }
        QLIB_ERR_SET(ERR_NOT_EXIST);
        RemoveExportName(path);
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
    RemoveExportName(path);
    if (ret != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
    }
    return ret;
}

} // namespace shareenc
