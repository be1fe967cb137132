// Loads the PostgreSQL driver of PHP's database layer, which the web
// applications of this release need: its commented-out extension line
// becomes a live one. The rewrite keeps the file's owner and mode, so the
// web server can still read it, and leaves no temporary file behind.
#include <cerrno>
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"

int UpdateForceEnablePdoPgsql()
{
    const char *szName = "UpdateForceEnablePdoPgsql";
    MIGRREWRITE rewrite;
    int ret = MIGRRewriteLines(
        SZF_PHP_EXTENSION,
        [](const std::string &line) -> std::string {
            return line.find(";extension = pdo_pgsql.so") != std::string::npos ? "extension = pdo_pgsql.so\n" : line;
        },
        &rewrite);
    if (ret != 0) {
        const char *szError = strerror(rewrite.err);
        switch (rewrite.step) {
        case MIGR_REWRITE_OPEN:
            if (rewrite.err == ENOENT) {
                QLIB_LOGERR("Not found %s ", SZF_PHP_EXTENSION);
                return 0;
            }
            QLIB_LOGERR("open %s failed (%s)", SZF_PHP_EXTENSION, szError);
            break;
        case MIGR_REWRITE_TEMP:
            QLIB_LOGERR("mkstemp %s failed (%s)", rewrite.tmpPath.c_str(), szError);
            break;
        case MIGR_REWRITE_WRITE:
            QLIB_LOGERR("write file fail! (%s)", szError);
            break;
        case MIGR_REWRITE_READ:
            QLIB_LOGERR("parse error! (%s)", szError);
            break;
        default:
            QLIB_LOGERR("rename error! (%s)", szError);
            break;
        }
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", szName, ret);
    return ret;
}
