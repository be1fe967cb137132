// The path of a share's index database.
#include <cstring>

#include "qlib_err.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int QORVShareFindexDBPathGet(const char *szName, char *szOutDBPath, int cbOutLen)
{
    if (!szName) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", "((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szOutDBPath) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", "((void *)0) != szOutDBPath", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbOutLen <= 0) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", "cbOutLen > 0", cbOutLen);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(szName, &pShare) != 0) {
        return -1;
    }
    std::string path = findex::ShareFile(pShare->szPath, QORV_FINDEX_DB);
    QORVShareFree(pShare);
    if (path.empty()) {
        return -1;
    }
    if (path.size() >= static_cast<size_t>(cbOutLen)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szOutDBPath, path.c_str(), path.size() + 1);
    return static_cast<int>(path.size());
}
