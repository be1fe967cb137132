// The path of one stream of an entry: a stream file beside the entry's
// other streams in its EA folder (mode 1), or a file in its per-entry
// folder (mode 0, the older layout and the file-index files of a share).
#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int EAPath(int mode, const char *szPath, const char *szStream, char *szBuf, int cbBuf)
{
    if (!szPath || !szStream || !szBuf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = ea::DropTrailingSlash(szPath);
    size_t total = path.size() + strlen(szStream) + 8;
    if (total > 4096 || cbBuf < 0 || total + 1 > static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::string name = ea::LastComponent(path);
    if (mode == 1) {
        name = ea::FoldName(name);
    }
    std::string result = ea::FolderPrefix(path) + QORV_EA_DIR + "/";
    if (mode == 1) {
        result += name + "@";
    } else if (mode == 0) {
        result += name + "/";
    }
    result += szStream;
    if (!ea::PutResult(result, szBuf, cbBuf)) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}
