// The share option "ftp write only" becomes the three FTP options that
// say the same: no listing, no change, no download. The share
// configuration is rewritten through a temporary file that keeps its owner
// and mode; its new time makes the share database rebuild from it.
#include <cerrno>
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"

int UpdateConvertFTPWriteOnly()
{
    const char *szSmbConf = "/usr/qorv/etc/smb.conf";
    // Left untouched when no share has the old option: a new file time
    // would make every reader rebuild the share database for nothing.
    std::string strConf;
    if (MIGRReadFile(szSmbConf, strConf) == 0 && strConf.find("ftp write only") == std::string::npos) {
        QLIB_LOGERR("%s, err: %d", "UpdateConvertFTPWriteOnly", 0);
        return 0;
    }
    MIGRREWRITE rewrite;
    int ret = MIGRRewriteLines(
        szSmbConf,
        [](const std::string &line) -> std::string {
            if (line.find("ftp write only") == std::string::npos) {
                return line;
            }
            if (line.find("yes") == std::string::npos) {
                return "";
            }
            return "\tftp disable list=yes\n\tftp disable modify=yes\n\tftp disable download=yes\n";
        },
        &rewrite);
    if (ret != 0) {
        const char *szPath = rewrite.step == MIGR_REWRITE_OPEN || rewrite.step == MIGR_REWRITE_READ
                                 ? szSmbConf
                                 : rewrite.tmpPath.c_str();
        if (rewrite.step == MIGR_REWRITE_RENAME) {
            QLIB_LOGERR("rename %s file failed! errno=%d/%s", szPath, rewrite.err, strerror(rewrite.err));
        } else {
            QLIB_LOGERR("Failed to open %s (%s)", szPath, strerror(rewrite.err));
        }
    }
    QLIB_LOGERR("%s, err: %d", "UpdateConvertFTPWriteOnly", ret);
    return ret;
}
