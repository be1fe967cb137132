// Reads a service link: the folder it points at and that folder's volume
// ("/volume1" for "/volume1/web" and for "/volume1/@database/mysql").
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_service.h"
#include "qorv_share.h"

namespace
{

// The parent folder of a path, as dirname() gives it.
std::string Parent(std::string path)
{
    // Trailing slashes are dropped but a lone "/" is kept, so "/volume1/web/" becomes
    // "/volume1/web", whose parent is "/volume1".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    size_t slash = path.rfind('/');
    // A name without any slash is relative, so its parent is ".".
    if (slash == std::string::npos) {
        return ".";
    }
    // Slashes in a run before the last part are all skipped: "/a//b" gives "/a", and "/b" reaches
    // 0 and gives "/".
    while (slash > 0 && path[slash - 1] == '/') {
        --slash;
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The link's text, however long; false with errno on failure.
bool ReadLink(const char *szLinkPath, std::string *pTarget)
{
    // readlink writes no terminator and cuts long text silently, so a result that fills the buffer
    // is retried with twice the room (256, 512, and so on); only a shorter result is known to be
    // whole.
    std::string buf(256, '\0');
    while (true) {
        ssize_t cch = readlink(szLinkPath, buf.data(), buf.size());
        if (cch < 0) {
            return false;
        }
        if (static_cast<size_t>(cch) < buf.size()) {
            pTarget->assign(buf.data(), static_cast<size_t>(cch));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace

int QORVServiceVolumeGetByLink(const char *szLinkPath, char *szTarget, int cbTarget, char *szVolume, int cbVolume)
{
    if (!szLinkPath || !*szLinkPath || !szTarget || !szVolume || cbTarget <= 0 || cbVolume <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The outputs are cleared first, so every return before the copy below leaves both of them
    // empty.
    memset(szTarget, 0, static_cast<size_t>(cbTarget));
    szVolume[0] = '\0';
    std::string target;
    if (!ReadLink(szLinkPath, &target)) {
        // A missing link is not a failure: the result is 0 with empty outputs.
        if (errno == ENOENT) {
            return 0;
        }
        syslog(LOG_ERR, "%s(%d)szLinkPath = %s ,link value = %s , errno=%m", __func__, __LINE__, szLinkPath, szTarget);
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    // A cut target would name another folder.
    if (target.size() >= static_cast<size_t>(cbTarget)) {
        QLIB_LOGERR("Link %s points at a path longer than %d bytes", szLinkPath, cbTarget - 1);
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szTarget, target.c_str(), target.size() + 1);

    std::string volume = Parent(target);
    // For example, "/volume1/@database/mysql" has the parent "/volume1/@database", which names
    // "database", so it steps up once more to "/volume1".
    if (volume.find("database") != std::string::npos) {
        volume = Parent(volume);
    }
    if (volume.size() < static_cast<size_t>(cbVolume)) {
        memcpy(szVolume, volume.c_str(), volume.size() + 1);
    } else {
        QLIB_LOGERR("Volume %s of link %s does not fit %d bytes", volume.c_str(), szLinkPath, cbVolume);
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
    }
    // The result is 1 only when the target passes the folder check; a link whose folder is gone
    // gives 0 with both outputs filled.
    return QORVShareCheckFolderState(szTarget) == 1 ? 1 : 0;
}
