// Caps the FTP passive port range at 128 ports: the FTP server of this
// release keeps at most that many open for passive transfers.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateFTPPassivePortRange()
{
    int ret = 0;
    char szLow[128] = "";
    char szHigh[128] = "";
    int cbLow = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "ftplowport", szLow, sizeof(szLow), 0);
    int cbHigh = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "ftphighport", szHigh, sizeof(szHigh), 0);
    if (cbLow < 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue(SZF_QORV_INFO, SZK_FTP_LOW_PORT) fail");
        ret = -1;
    } else if (cbHigh < 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue(SZF_QORV_INFO, SZK_FTP_HIGH_PORT) fail");
        ret = -1;
    } else if (cbLow > 0) {
        // Without a low port there is no range to cap: the server's own
        // default applies, and a high port of 127 would break it.
        long low = strtol(szLow, nullptr, 10);
        long high = cbHigh > 0 ? strtol(szHigh, nullptr, 10) : 0;
        if (high - low > 127) {
            std::string strHigh = std::to_string(low + 127);
            if (QLIBCINFOSetKeyValue("ftphighport", strHigh.c_str()) != 0) {
                QLIB_LOGERR("QLIBCINFOSetKeyValue(SZK_FTP_HIGH_PORT, szBuf=[%s]) fail", strHigh.c_str());
                ret = -1;
            }
        }
    }
    QLIB_LOGERR("%s, err=%d", "UpdateFTPPassivePortRange", ret);
    return ret;
}
