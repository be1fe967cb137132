// Moves the telnet state out of "/etc/inetd.conf" into "runtelnet" of the
// settings, which the service start now follows. The inetd table loses
// its commented-out telnet lines and keeps everything else byte for byte,
// with its owner and mode; "runtelnet" is written even when the table
// could not be rewritten, so the setting always exists afterwards.
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

namespace
{

const char *const kInetdConf = "/etc/inetd.conf";

} // namespace

int UpdateAddRunTelnetInQorvinfo()
{
    const char *szName = "UpdateAddRunTelnetInQorvinfo";
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "telnet");
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "runtelnet");

    bool fTelnet = false;
    MIGRREWRITE rewrite;
    int ret = MIGRRewriteLines(
        kInetdConf,
        [&fTelnet](const std::string &line) -> std::string {
            size_t start = line.find_first_not_of(" \t");
            std::string_view rest =
                start == std::string::npos ? std::string_view() : std::string_view(line).substr(start);
            if (rest.starts_with("#telnet\t")) {
                return "";
            }
            if (rest.starts_with("telnet ") || rest.starts_with("telnet\t")) {
                fTelnet = true;
            }
            return line;
        },
        &rewrite);
    if (ret != 0) {
        if (rewrite.step == MIGR_REWRITE_WRITE) {
            QLIB_LOGERR("failed to write %s", rewrite.tmpPath.c_str());
        } else if (rewrite.step == MIGR_REWRITE_RENAME) {
            QLIB_LOGERR("failed to rename %s", kInetdConf);
        }
    }

    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "runtelnet", fTelnet ? "yes" : "no", QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("Failed to update \"%s\" in /etc/qorvinfo.conf.", "runtelnet");
        QLIB_LOGERR("%s, err: %d", szName, 1);
        return -1;
    }
    QLIB_LOGERR("%s, err: %d", szName, ret != 0 ? 1 : 0);
    return ret != 0 ? -1 : 0;
}
