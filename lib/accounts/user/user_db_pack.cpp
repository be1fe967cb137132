// The passwd line of a user record, the form of "/etc/passwd" that the
// name part stores. The description must already be colon-encoded: a
// field holding ':' or a line end would give the line another form, or
// another account, and is refused.
#include <cstring>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_user.h"

int QORVUserDBPack(PQORVUSER pUser, char **ppBuf, int *pcbBuf)
{
    if (!pUser || !ppBuf || !pcbBuf || (*ppBuf && *pcbBuf <= 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!pUser->szName || !*pUser->szName) {
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        return -1;
    }
    auto text = [](const char *sz) { return sz ? sz : ""; };
    for (const char *szField : {pUser->szName, pUser->szGecos, pUser->szDir, pUser->szShell}) {
        std::string_view field = text(szField);
        if (field.find(':') != std::string_view::npos || accounts::HoldsLineEnd(field)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    std::string line = pUser->szName;
    line += ":x:";
    line += std::to_string(pUser->uid) + ":" + std::to_string(pUser->gid) + ":";
    line += text(pUser->szGecos);
    line += ":";
    line += text(pUser->szDir);
    line += ":";
    line += text(pUser->szShell);

    size_t cbAlloc = *ppBuf ? static_cast<size_t>(*pcbBuf) : 0;
    void *pBuf = *ppBuf;
    if (QLIBCCheckAndRealloc(&pBuf, &cbAlloc, line.size() + 1) != 0) {
        QLIB_LOGERR("QLIBCCheckAndRealloc() failed! qorverr=0x%04X", QLIBCErrGet());
        *ppBuf = static_cast<char *>(pBuf);
        *pcbBuf = 0;
        return -1;
    }
    *ppBuf = static_cast<char *>(pBuf);
    *pcbBuf = static_cast<int>(cbAlloc);
    memcpy(*ppBuf, line.c_str(), line.size() + 1);
    return static_cast<int>(line.size() + 1);
}
