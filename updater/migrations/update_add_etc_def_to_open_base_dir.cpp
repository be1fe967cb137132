// Lets the web server's scripts read the model's defaults: adds
// "/etc.defaults" to the PHP open_basedir list unless the list names it.
// A list that is missing, empty or commented out restricts nothing and
// stays so: adding a folder to it would shut the scripts out of every
// other folder.
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qorv_service.h"

int UpdateAddEtcDefToOpenBaseDir()
{
    const char *szName = "UpdateAddEtcDefToOpenBaseDir";
    int ret = 0;
    std::string strValue;
    int cb = MIGRGetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strValue);
    strValue = MIGRTrimBlanks(strValue);
    if (cb < 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X %s:%d]",
                    SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    } else if (cb > 0 && (strValue.empty() || strValue[0] == ';')) {
        QLIB_LOGERR("user set open_basedir to empty, skip adding /etc.defaults");
    } else if (cb > 0 && QORVServicePHPOpenBasedir("/etc.defaults", 1) == -1) {
        QLIB_LOGERR("Failed to add php open_basedir: [%s], qorverr=[0x%04X %s:%d]", "/etc.defaults", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("%s, err=%d", szName, ret);
    return ret;
}
