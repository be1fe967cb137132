// Moves units that still ask the old default NTP server to the new default
// server. Both names are settings ("ntp_server_old_default" and
// "ntp_server_default" of the migration settings); a unit whose client is
// off or that names a server of its own keeps its settings.
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qorv_time.h"

namespace
{

// The public time server that releases of old set by default, and the
// public server pool that replaced it.
const char *const kOldDefaultServer = "time.nist.gov";
const char *const kNewDefaultServer = "pool.ntp.org";

} // namespace

int UpdateNTPServer()
{
    int ret = 0;
    QORVNTPCONF conf;
    memset(&conf, 0, sizeof(conf));
    if (QORVNtpGet(&conf) < 0) {
        QLIB_LOGERR("QORVNtpGet() failed!!, qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        ret = -1;
    } else if (!conf.bRunClient) {
        QLIB_LOGERR("NTP doesn't run");
    } else {
        std::string strOld = MIGRSettingGet("ntp_server_old_default", kOldDefaultServer);
        std::string strNew = MIGRSettingGet("ntp_server_default", kNewDefaultServer);
        if (!strOld.empty() && strOld == conf.szServer) {
            // The record's field holds 63 characters; a longer name would
            // be cut into another host's.
            if (strNew.empty() || strNew.size() >= sizeof(conf.szServer)) {
                QLIB_LOGERR("Bad setting ntp_server_default of %s", SZF_MIGRATION_SETTINGS);
                ret = -1;
            } else {
                memset(conf.szServer, 0, sizeof(conf.szServer));
                memcpy(conf.szServer, strNew.data(), strNew.size());
                if (QORVNtpSetEx(&conf) < 0) {
                    QLIB_LOGERR("QORVNtpSetEx() failed!!, qorverr=[0x%04X %s:%d]", QLIBCErrGet(),
                                QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
                    ret = -1;
                }
            }
        }
    }
    QLIB_LOGERR("%s, err: %d", "UpdateNTPServer", ret);
    return ret;
}
