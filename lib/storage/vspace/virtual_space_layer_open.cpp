// Opens the layer file under the exclusive layer lock, for readers that go
// through every line and for writers of the whole file. The file lives in
// "/tmp": only a file of root's own with one link is opened; for writing,
// anything else planted at its name is replaced by a new file, and for
// reading it is refused.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_vspace.h"

namespace
{

// The open flags of an fopen mode ("r", "w", "a", each with an optional
// "+"; "b" and "e" make no difference) and the mode for the stream, or -1
// for any other. The descriptor is close-on-exec whatever the mode: the
// stream is no business of the tools the callers run meanwhile.
int OpenFlags(const char *szMode, std::string *pMode)
{
    std::string &mode = *pMode;
    mode = szMode;
    mode.erase(std::remove_if(mode.begin(), mode.end(), [](char c) { return c == 'b' || c == 'e'; }), mode.end());
    bool blPlus = mode.size() == 2 && mode[1] == '+';
    if (mode.empty() || mode.size() > 2 || (mode.size() == 2 && !blPlus)) {
        return -1;
    }
    int nAccess = blPlus ? O_RDWR : O_WRONLY;
    switch (mode[0]) {
    case 'r':
        return blPlus ? O_RDWR : O_RDONLY;
    case 'w':
        return nAccess | O_CREAT | O_TRUNC;
    case 'a':
        return nAccess | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

} // namespace

FILE *QORVVirtualSpaceLayerOpen(FILE **ppLock, const char *szMode)
{
    if (!ppLock || !szMode) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (QORVVirtualSpaceLayerLock(LOCK_EX, ppLock) != 0) {
        return nullptr;
    }
    std::string mode;
    int flags = OpenFlags(szMode, &mode);
    int fd = flags < 0 ? -1 : QLIBCFdOpenOwn(VSPACE_LAYER_FILE, flags, 0644);
    FILE *fp = fd < 0 ? nullptr : fdopen(fd, mode.c_str());
    if (!fp) {
        if (fd >= 0) {
            close(fd);
        } else if (flags >= 0 && errno != ENOENT) {
            QLIB_LOGERR("Refused %s: not a file of root's own (%m)", VSPACE_LAYER_FILE);
        }
        QLIB_ERR_SET(ERR_OPEN);
        QORVVirtualSpaceLayerUnlock(ppLock);
        return nullptr;
    }
    return fp;
}
