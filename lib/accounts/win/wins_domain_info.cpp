// The domain info file of the domain tools: its keys, and the domain
// controller they last used, which stays usable for 30 seconds.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "qlib_file.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

// Passes on what QLIBCFileGetKeyValue returns for the key of the domain info file. The reader
// below treats a positive result as found, 0 as absent and a negative one as failure.
int QORVWinDomainInfoGet(const char *szKey, char *szValue, int cbValue)
{
    WIN_CHECK_ARG(nullptr != szKey, 0);
    WIN_CHECK_ARG(nullptr != szValue, 0);
    WIN_CHECK_ARG(0 < cbValue, cbValue);
    return QLIBCFileGetKeyValue(QORV_DOMAIN_INFO_FILE, szKey, szValue, cbValue, 0);
}

int QORVWinDomainInfoCachedDCGet(const char *szServerKey, const char *szTimeKey, char *szDC, int cbDC)
{
    WIN_CHECK_ARG(nullptr != szServerKey, 0);
    WIN_CHECK_ARG(nullptr != szTimeKey, 0);
    time_t now = time(nullptr);
    int ret = QORVWinDomainInfoGet(szServerKey, szDC, cbDC);
    // A failed read (-1) or a controller never noted (0) is passed on as it is. From here on, 1
    // means the controller in szDC may be used and 0 that it is older than 30 seconds.
    if (ret <= 0) {
        return ret;
    }
    char szTime[1024];
    ret = QORVWinDomainInfoGet(szTimeKey, szTime, sizeof(szTime));
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        return 1; // a controller noted without a time counts as fresh
    }
    // The stored time counts in seconds, and text that is no number reads as 0, which makes the
    // controller stale. Example: noted 1000 and now 1025 gives 25, fresh; now 1031 gives 31,
    // stale.
    long long noted = strtoll(szTime, nullptr, 10);
    return static_cast<long long>(now) - noted <= 30 ? 1 : 0;
}

int QORVWinDomainInfoSet(const char *szKey, const char *szValueFmt, ...)
{
    WIN_CHECK_ARG(nullptr != szKey, 0);
    WIN_CHECK_ARG(nullptr != szValueFmt, 0);
    char szValue[1024];
    va_list args;
    va_start(args, szValueFmt);
    int cch = vsnprintf(szValue, sizeof(szValue), szValueFmt, args);
    va_end(args);
    // A value that vsnprintf cut is refused rather than stored shortened; cch of exactly 1024
    // already means the terminator did not fit.
    if (cch < 0 || static_cast<size_t>(cch) >= sizeof(szValue)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    return QLIBCFileSetKeyValue(QORV_DOMAIN_INFO_FILE, szKey, szValue, QLIB_KV_FORMAT) == 1 ? 0 : -1;
}
