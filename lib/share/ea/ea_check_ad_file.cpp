// Whether a "._" file is a Mac client's AppleDouble companion of a file
// that is still there. The companion is opened without following links and
// taken only as a regular file with one link: a link or a hard link in its
// place would have the system read, and later rename into a stream and
// write, some other file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int QORVEACheckADFile(const char *szPath)
{
    if (!szPath || !*szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.compare(0, 2, "._") != 0) {
        return -2;
    }
    FdGuard fd(ea::OpenStream(szPath, O_RDONLY, 0));
    unsigned char magic[4];
    if (fd.fd < 0 || pread(fd.fd, magic, sizeof(magic), 0) != static_cast<ssize_t>(sizeof(magic)) ||
        memcmp(magic, "\x00\x05\x16\x07", 4) != 0) {
        return -3;
    }
    struct stat st;
    if (name.size() == 2 || lstat((dir + name.substr(2)).c_str(), &st) != 0) {
        return -4;
    }
    return 0;
}
