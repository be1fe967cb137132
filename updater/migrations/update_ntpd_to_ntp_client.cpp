// Renames the NTP client switch "run_ntpd" to its current key
// "run_ntp_client" and switches the NTP server function off, which
// releases that used the old key did not offer.
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateNtpdToNtpClient()
{
    int ret = 0;
    std::string strValue;
    if (MIGRGetKeyValue(QLIB_INFO_FILE, "run_ntpd", strValue) > 0) {
        if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "run_ntp_client", strValue.c_str(), QLIB_INFO_FORMAT) < 0) {
            QLIB_LOGERR("Failed to add run_ntp_client in /etc/qorvinfo.conf. [0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            ret = -1;
        } else if (QLIBCFileRemoveKey(QLIB_INFO_FILE, "run_ntpd") < 0) {
            QLIB_LOGERR("Failed to remove run_ntpd in /etc/qorvinfo.conf. [0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            ret = -1;
        }
    } else {
        QLIB_LOGERR("Failed to get run_ntpd in /etc/qorvinfo.conf. [0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }

    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "run_ntp_server", "no", QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("Failed to add run_ntp_server in /etc/qorvinfo.conf. [0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return ret;
}
