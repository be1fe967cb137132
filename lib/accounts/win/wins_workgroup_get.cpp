// The workgroup (NetBIOS domain) of the share configuration's [global]
// section; empty when the section has none.
#include <cstring>

#include "qlib_file.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVWinWorkgroupGet(char *szBuf, size_t cbBuf)
{
    WIN_CHECK_ARG(nullptr != szBuf, 0);
    WIN_CHECK_ARG(0 < cbBuf, cbBuf);
    memset(szBuf, 0, cbBuf);
    int cbValue = cbBuf > INT32_MAX ? INT32_MAX : static_cast<int>(cbBuf);
    if (QLIBCFileGetSectionValue(QORV_SMB_CONF_FILE, "global", "workgroup", szBuf, cbValue) < 0) {
        int code = QLIBCErrGet();
        memset(szBuf, 0, cbBuf);
        return code == ERR_NOT_FOUND || code == ERR_NO_SECTION ? 0 : -1;
    }
    return 0;
}
