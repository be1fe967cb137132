// Tells whether the model supports RAID, asking the system's key reader
// "/bin/get_key_value" for "supportraid" of the model's info file. The
// command line is fixed, so running it through the shell is safe.
#include <strings.h>

#include <cstdio>

#include "qlib_err.h"
#include "qlib_lock.h"

int QLIBCConfSupportRaid()
{
    const char *szCmd = "/bin/get_key_value " QLIB_DEFAULTS_INFO_FILE " supportraid";
    FILE *fp = popen(szCmd, "re");
    if (!fp) {
        QLIB_LOGERR("Failed to popen cmd = '%s', errno=%m", szCmd);
        return 0;
    }
    char szLine[8] = {};
    bool bYes = fgets(szLine, sizeof(szLine), fp) && strncasecmp(szLine, "yes", 3) == 0;
    pclose(fp);
    return bYes ? 1 : 0;
}
