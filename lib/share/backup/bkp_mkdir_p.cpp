// mkdir -p for the backup programs, looking at each existing part without
// following links.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

// Returns 0 when the path already is a folder. A link, even one to a folder, or any other kind of
// file fails with -1.
int QORVBkpMkdirP(const char *szPath)
{
    if (!szPath || !szPath[0]) {
        return -1;
    }
    struct stat st;
    if (lstat(szPath, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            return 0;
        }
        QLIB_LOGERR("[%s] is not directory", szPath);
        return -1;
    }
    // Any lstat error other than a missing path, such as a denied search, fails without creating
    // anything.
    if (errno != ENOENT) {
        return -1;
    }
    std::string path(szPath);
    // Trailing slashes are dropped but a lone "/" is kept. For example, "/a/b/" becomes "/a/b"
    // with parent "/a".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    size_t slash = path.rfind('/');
    // The root "/" as parent is never recursed into. A relative name without a slash is made
    // directly in the working folder.
    if (slash != std::string::npos && slash > 0) {
        std::string parent = path.substr(0, slash);
        if (QORVBkpMkdirP(parent.c_str()) != 0) {
            QLIB_LOGERR("mkdir [%s] fail", parent.c_str());
            return -1;
        }
    }
    // EEXIST is accepted, so a folder created by someone else after the lstat does not fail the
    // call. The 0777 mode is narrowed by the umask.
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        QLIB_LOGERR("mkdir [%s] fail", path.c_str());
        return -1;
    }
    return 0;
}
