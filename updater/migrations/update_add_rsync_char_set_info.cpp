// The rsync daemon serves names as UTF-8: its configuration gains
// "charset = utf-8" unless it says so already (in any case). The daemon
// takes the last line of a parameter, so that is the one looked at: a file
// with another character set before the added line is converted, and
// meeting it again adds nothing.
#include <strings.h>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_netbkp.h"

int UpdateAddRsyncCharSetInfo()
{
    const char *szLine = "charset = utf-8";
    char szCharset[64] = {};
    int got = QLIBCFileGetKeyValue(QORV_NETBKP_CONF_FILE, "charset", szCharset, sizeof(szCharset), QLIB_KV_LAST);
    if ((got <= 0 || strcasecmp(szCharset, "utf-8") != 0) &&
        QLIBCFileAddLine(QORV_NETBKP_CONF_FILE, nullptr, szLine, QLIB_LINE_AFTER) <= 0) {
        QLIB_LOGERR("QLIBCFileAddLine(szFile=[%s], szKey=[%s]) failed", QORV_NETBKP_CONF_FILE, szLine);
        return -1;
    }
    QLIB_LOGERR("%s", "UpdateAddRsyncCharSetInfo");
    return 0;
}
