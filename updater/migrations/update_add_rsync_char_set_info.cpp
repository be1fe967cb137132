// The rsync daemon serves names as UTF-8: its configuration gains
// "charset = utf-8" unless it says so already (in any case).
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_netbkp.h"

int UpdateAddRsyncCharSetInfo()
{
    const char *szLine = "charset = utf-8";
    if (QLIBCFileCheckKeyValue(QORV_NETBKP_CONF_FILE, "charset", "utf-8", 0) != 1 &&
        QLIBCFileAddLine(QORV_NETBKP_CONF_FILE, nullptr, szLine, QLIB_LINE_AFTER) <= 0) {
        QLIB_LOGERR("QLIBCFileAddLine(szFile=[%s], szKey=[%s]) failed", QORV_NETBKP_CONF_FILE, szLine);
        return -1;
    }
    QLIB_LOGERR("%s", "UpdateAddRsyncCharSetInfo");
    return 0;
}
