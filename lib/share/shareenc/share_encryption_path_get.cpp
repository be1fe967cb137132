// The lower folder of an encrypted share: "@NAME@" beside the share folder.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_shareenc.h"

int QORVShareEncryptionPathGet(PQORVSHAREENCACTION pAction)
{
    if (!pAction || !pAction->pShare || !pAction->pShare->szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A path that is already set is kept, so repeated calls don't rebuild it.
    if (pAction->szEncPath[0]) {
        return 0;
    }
    std::string path(pAction->pShare->szPath);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        QLIB_LOGERR("[%s] path error", path.c_str());
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // E.g. /volume1/docs gives /volume1/@docs@.
    std::string enc = path.substr(0, slash) + "/@" + path.substr(slash + 1) + "@";
    // The result must fit szEncPath together with its NUL; otherwise nothing is written.
    if (enc.size() >= sizeof(pAction->szEncPath)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(pAction->szEncPath, enc.c_str(), enc.size() + 1);
    return 0;
}
