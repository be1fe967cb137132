// Whether a path lies in a share's recycle bin "#recycle": at the top of
// the share, or in the home share at the top of a local user's home
// ("homes/<user>/#recycle") or of a domain user's ("homes/@DH-<domain>/
// <n>/<user>/#recycle").
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

bool IsRecycleAt(const char *sz)
{
    return strncmp(sz, "#recycle", 8) == 0 && (sz[8] == '\0' || sz[8] == '/');
}

// The part of the text after its nth "/", or null.
const char *AfterSeparator(const char *sz, int n)
{
    for (int i = 0; i < n; ++i) {
        sz = strchr(sz, '/');
        if (!sz) {
            return nullptr;
        }
        ++sz;
    }
    return sz;
}

} // namespace

int QORVShareIsShareRecycle(const char *szPath)
{
    if (!szPath || strlen(szPath) <= 1 || szPath[0] != '/') {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    share::ShareRec share;
    if (QORVShareGetByAttrStr(szPath, QORV_SHARE_ATTR_PATH, &share.p) != 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    const char *szRest = szPath + strlen(share.p->szPath);
    if (*szRest == '/') {
        ++szRest;
    }
    if (IsRecycleAt(szRest)) {
        return 1;
    }
    if (strncmp(share.p->szName, "homes", 5) == 0) {
        if (strncmp(szRest, "@DH-", 4) == 0) {
            const char *szUser = AfterSeparator(szRest, 3);
            if (szUser && IsRecycleAt(szUser)) {
                return 1;
            }
        }
        const char *szHome = AfterSeparator(szRest, 1);
        if (szHome && IsRecycleAt(szHome)) {
            return 1;
        }
    }
    return 0;
}
