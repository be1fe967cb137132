// Writes the NTP settings: the "server" line of "/etc/ntp.conf" (the NTP
// server, or the local clock when the client is off), the "restrict" lines
// that keep other hosts from querying this one while its server is off,
// and the keys of "/etc/qorvinfo.conf"; then restarts the NTP daemon, which
// reads its configuration only when it starts. The info lock is held
// exclusively throughout; the restart runs after it is given back.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_time.h"
#include "qorv_time_int.h"

namespace
{

const char *const kFixedRestricts[] = {
    "restrict default noquery notrust nomodify",
    "restrict -6 default noquery notrust nomodify",
    "restrict 127.0.0.1",
    "restrict -6 ::1",
};

// A text field of the caller's record, which need not end in a NUL.
std::string Field(const char *szField, size_t cbField)
{
    return std::string(szField, strnlen(szField, cbField));
}

bool SetKey(const char *szKey, const std::string &value)
{
    return QLIBCFileSetKeyValue(QLIB_INFO_FILE, szKey, value.c_str(), QLIB_INFO_FORMAT) == 1;
}

// The change under the lock; the result of the whole change.
int WriteSettings(bool bClient, bool bServer, const std::string &server, const std::string &backup)
{
    if (bClient) {
        if (QORVTimeUpdateConf("server", ("server " + server).c_str()) != 0) {
            return QORV_NTP_FAIL;
        }
    } else if (QORVTimeUpdateConf("server", "server 127.127.1.0") != 0) {
        return QORV_NTP_LOCAL_FAIL;
    }
    // A key that cannot be written leaves the settings unlike the daemon's
    // configuration: the change has failed.
    if (!SetKey("run_ntp_client", bClient ? "yes" : "no")) {
        return QORV_NTP_FAIL;
    }
    for (const char *szRestrict : kFixedRestricts) {
        if (QORVTimeUpdateConf(szRestrict, nullptr) != 0) {
            return QORV_NTP_FAIL;
        }
    }
    if (QORVTimeUpdateConf("restrict", nullptr) != 0) {
        return QORV_NTP_FAIL;
    }
    if (bServer) {
        if (!SetKey("run_ntp_server", "yes")) {
            return QORV_NTP_FAIL;
        }
    } else {
        if (!SetKey("run_ntp_server", "no")) {
            return QORV_NTP_FAIL;
        }
        for (const char *szRestrict : kFixedRestricts) {
            if (QORVTimeUpdateConf(szRestrict, szRestrict) != 0) {
                return QORV_NTP_FAIL;
            }
        }
        if (bClient) {
            std::string line = "restrict " + server;
            if (QORVTimeUpdateConf(line.c_str(), line.c_str()) != 0) {
                return QORV_NTP_FAIL;
            }
        }
    }
    if (!SetKey("ntpdate_server", server) || !SetKey("ntpdate_server_backup", backup)) {
        return QORV_NTP_FAIL;
    }
    return QORV_NTP_OK;
}

} // namespace

int QORVNtpSetEx(const QORVNTPCONF *pConf)
{
    QORVNTPCONF zero;
    memset(&zero, 0, sizeof(zero));
    const QORVNTPCONF &conf = pConf ? *pConf : zero;
    std::string server = Field(conf.szServer, sizeof(conf.szServer));
    std::string backup = Field(conf.szServerBackup, sizeof(conf.szServerBackup));
    // A server name becomes a word of "server" and "restrict" lines and a
    // value of the settings file: a blank or line break in it would add
    // options or lines of its own.
    if (qtime::HasBlankOrControl(server.c_str()) || qtime::HasBlankOrControl(backup.c_str())) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return QORV_NTP_FAIL;
    }

    qtime::InfoLock lock(true);
    if (!lock.Held()) {
        return QORV_NTP_LOCK_FAIL;
    }
    int ret = WriteSettings(conf.bRunClient != 0, conf.bRunServer != 0, server, backup);
    lock.Release();
    if (ret == QORV_NTP_OK) {
        QLIBCProcExec(QORV_NTPD_SCRIPT, "restart");
    }
    return ret;
}
