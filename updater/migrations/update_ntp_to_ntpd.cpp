// Renames the oldest key of the NTP client switch, "run_ntpdate", to
// "run_ntpd", and removes the crontab job of ntpdate, which the NTP daemon
// replaced. A rename already done leaves nothing to move.
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_sched.h"

int UpdateNtpToNtpd()
{
    int ret = 0;
    std::string strValue;
    if (MIGRGetKeyValue(QLIB_INFO_FILE, "run_ntpdate", strValue) > 0) {
        if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "run_ntpd", strValue.c_str(), QLIB_INFO_FORMAT) < 0) {
            QLIB_LOGERR("Failed to add run_ntpd in /etc/qorvinfo.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            ret = -1;
        } else if (QLIBCFileRemoveKey(QLIB_INFO_FILE, "run_ntpdate") < 0) {
            QLIB_LOGERR("Failed to remove run_ntpdate in /etc/qorvinfo.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            ret = -1;
        }
    } else {
        QLIB_LOGERR("Failed to get run_ntpdate in /etc/qorvinfo.conf.[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }

    if (QORVUpdateCrontab("/usr/sbin/ntpdate", nullptr, 0) < 0) {
        QLIB_LOGERR("Failed to remove ntpdate in /etc/crontab.[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("updater: %s, err=%d", "UpdateNtpToNtpd", ret);
    return ret;
}
