// Removes the secrets line of one rsync account. The file is rewritten with
// its own mode, so it is given the secrets' mode and owner first (an older
// release may have left it readable by all) and again after the rewrite.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_netbkp.h"
#include "qorv_netbkp_int.h"

int NetBackupDelSecret(const char *szName)
{
    if (!szName) {
        return -1;
    }
    struct stat st;
    if (stat(QORV_NETBKP_SECRETS_FILE, &st) != 0) {
        QLIB_LOGERR("stat(%s) failed! error_code[%d]=[%m]\n", QORV_NETBKP_SECRETS_FILE, errno);
        return -1;
    }
    if (NetBkpSecretsOwn() != 0) {
        return -1;
    }
    std::string key = std::string(szName) + ":";
    if (QLIBCFileSetLine(QORV_NETBKP_SECRETS_FILE, key.c_str(), nullptr, QLIB_LINE_BEGIN) < 0) {
        QLIB_LOGERR("QLIBCFileSetLine(szFile=[%s], szKey=[%s]) failed (Delete Failed)", QORV_NETBKP_SECRETS_FILE,
                    key.c_str());
        return -1;
    }
    return NetBkpSecretsOwn();
}
