// Reads the stored secret of one rsync account.
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_netbkp.h"
#include "qorv_netbkp_int.h"

int QORVNetBackupGetServerPasswd(const char *szName, char *szOut, int cbOut)
{
    // A cbOut of 0 passes, and the call then succeeds without writing to szOut.
    if (!szName || !szOut || cbOut < 0) {
        return -1;
    }
    std::string key = NetBkpAccountName(szName) + ":";
    char szLine[3090] = {};
    // The secrets line whose start is the account name followed by a colon is read.
    if (QLIBCFileGetLine(QORV_NETBKP_SECRETS_FILE, key.c_str(), szLine, sizeof(szLine), QLIB_LINE_BEGIN) <= 0) {
        QLIB_LOGERR("can not get rsync server password! ");
        return -1;
    }
    // The secret is everything after the first colon, so a secret may itself hold colons.
    const char *szColon = strchr(szLine, ':');
    if (!szColon) {
        QLIB_LOGERR("%s format error! ", QORV_NETBKP_SECRETS_FILE);
        return -1;
    }
    if (cbOut > 0) {
        memset(szOut, 0, static_cast<size_t>(cbOut));
        // At most cbOut - 1 bytes are copied after zeroing, so the result is always terminated.
        // With cbOut 8, a longer secret is cut to its first 7 characters without an error.
        strncpy(szOut, szColon + 1, static_cast<size_t>(cbOut) - 1);
    }
    return 0;
}
