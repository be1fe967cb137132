// A name-clash answer in the form a file manager uses: "x (1).txt",
// "x (2).txt" ... for the first name that is free.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qorv_copy.h"

// Picks the next free copy name, as in "/s/x.tar.gz" becoming "/s/x.tar (1).gz". The dot counts
// only inside the last component and not as its first character, so "/a.b/c" and "/s/.profile" get
// " (n)" at the end instead.
int QORVCopyPickFreeName(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    size_t slash = path.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    std::string stem = path;
    std::string ext;
    bool hasExt = dot != std::string::npos && dot > nameStart;
    if (hasExt) {
        stem = path.substr(0, dot);
        ext = path.substr(dot + 1);
    }
    for (int n = 1; n <= 98; ++n) {
        int cch = hasExt ? snprintf(szBuf, static_cast<size_t>(cbBuf), "%s (%d).%s", stem.c_str(), n, ext.c_str())
                         : snprintf(szBuf, static_cast<size_t>(cbBuf), "%s (%d)", stem.c_str(), n);
        if (cch < 0 || cch >= cbBuf) {
            szBuf[0] = '\0';
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        struct stat st;
        // Only a clean ENOENT frees a name. A taken name, or any other lstat error, moves on to
        // the next n. After 98 tries the answer is -1 with no error record set.
        if (lstat(szBuf, &st) != 0 && errno == ENOENT) {
            return 0;
        }
    }
    return -1;
}
