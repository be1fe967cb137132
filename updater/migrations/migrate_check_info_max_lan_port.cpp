// Copies the model's LAN port count into the unit's settings on every
// start, so a unit moved to another model's system never keeps a stale one.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int MigrateCheckInfoMaxLanPort()
{
    const char *szName = "MigrateCheckInfoMaxLanPort";
    bool fOk = false;
    char szValue[32] = "";
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "maxlanport", szValue, sizeof(szValue), 0) <= 0) {
        QLIB_LOGERR("[%s] failed to get maxlanport from /etc.defaults/qorvinfo.conf errno=[0x%04X %s:%d]", szName,
                    QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    } else if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "maxlanport", szValue, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("[%s] failed to set maxlanport(%s) into /etc/qorvinfo.conf errno=[0x%04X %s:%d]", szName, szValue,
                    QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    } else {
        fOk = true;
    }
    QLIB_LOGERR("[%s] %s !", szName, fOk ? "Success" : "Failed");
    return fOk ? 0 : -1;
}
