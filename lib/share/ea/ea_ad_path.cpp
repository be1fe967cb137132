// The AppleDouble companion "._NAME" that Mac clients write beside a file
// on volumes without extended attributes. A result that does not fit is
// refused: a cut path would name some other file.
#include <cstring>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int QORVEAADPath(const char *szPath, char *szBuf, int cbBuf)
{
    if (!szPath || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szSlash = strrchr(szPath, '/');
    if (strlen(szSlash ? szSlash + 1 : szPath) > 253) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        return -1;
    }
    std::string path = ea::DropTrailingSlash(szPath);
    std::string result = ea::FolderPrefix(path) + "._" + ea::LastComponent(path);
    if (!ea::PutResult(result, szBuf, cbBuf)) {
        QLIB_ERR_SET(ERR_NAME_TOO_LONG);
        return -1;
    }
    return 0;
}
