// Names on a FAT volume cannot hold the characters Windows reserves; each
// becomes '-'. Only the last component is changed: the folders above were
// made FAT-safe on the way down the tree. A result that does not fit the
// buffer is refused rather than cut, so that two long names cannot end up
// as the same shortened one.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_copy.h"

int QORVCopyStrReplaceFATReservedChar(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf < 1 || szPath[0] != '/' || strcmp(szPath, "/") == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path(szPath);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    for (char &c : name) {
        if (strchr("\n\r\"*/:<>?\\|", c) && c != '\0') {
            c = '-';
        }
    }
    std::string out = folder + "/" + name;
    if (out.size() >= static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_COPY_NAME_LONG);
        return -1;
    }
    memcpy(szBuf, out.c_str(), out.size() + 1);
    return 0;
}
