// Reads the NTP settings from "/etc/qorvinfo.conf". The info lock is held
// exclusively while reading, as the writers hold it, so the record never
// mixes two versions of the settings.
#include <strings.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_time.h"
#include "qorv_time_int.h"

namespace
{

// 1 exactly when the key reads "yes" in any case; absent or unreadable is 0.
int32_t ReadSwitch(const char *szKey)
{
    char szValue[64] = "";
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szValue, sizeof(szValue), 0) <= 0) {
        return 0;
    }
    return strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}

// The key's value into a field; a value that is absent or does not fit
// leaves the field empty.
void ReadText(const char *szKey, char *szField, int cbField)
{
    memset(szField, 0, cbField);
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szField, cbField, 0) <= 0) {
        memset(szField, 0, cbField);
    }
}

} // namespace

int QORVNtpGet(QORVNTPCONF *pConf)
{
    if (!pConf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qtime::InfoLock lock(true);
    if (!lock.Held()) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    pConf->bRunClient = ReadSwitch("run_ntp_client");
    pConf->bRunServer = ReadSwitch("run_ntp_server");
    ReadText("ntpdate_period", pConf->szPeriod, sizeof(pConf->szPeriod));
    ReadText("ntpdate_server", pConf->szServer, sizeof(pConf->szServer));
    ReadText("ntpdate_server_backup", pConf->szServerBackup, sizeof(pConf->szServerBackup));
    if (lock.Release() != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    return 1;
}
