// Copies the web server's HTTPS switch from its old key "runHTTPS" to
// "runWebHTTPS"; the old key stays for the programs that still read it.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateHttpsSetting()
{
    int ret = 0;
    char szValue[4096] = "";
    const char *szSwitch = szValue;
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "runHTTPS", szValue, sizeof(szValue), 0) <= 0) {
        QLIB_LOGERR("Not found [runHTTPS] in [/etc/qorvinfo.conf][0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        szSwitch = "no";
    }
    if (QLIBCINFOSetKeyValue("runWebHTTPS", szSwitch) != 0) {
        QLIB_LOGERR("Failed to set SZK_RUN_WEB_HTTPS: qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateHttpsSetting", ret);
    return ret;
}
