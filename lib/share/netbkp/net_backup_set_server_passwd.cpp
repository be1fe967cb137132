// Adds, renames or removes one account of the rsync daemon: its entry in
// the account list and its secrets line. A name or secret that would split
// the list or a line is refused before anything is touched.
#include <strings.h>
#include <unistd.h>

#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_netbkp.h"
#include "qorv_netbkp_int.h"

namespace
{

constexpr const char kRsyncd[] = "/usr/qorv/etc/rc.d/S84rsyncd.sh";
constexpr const char kSecretsLine[] = "secrets file = " QORV_NETBKP_SECRETS_FILE;

// Starts the rsync daemon again when the change stopped it, whatever way
// the change ends: a failed change must not leave backups refused.
struct RsyncdRestart {
    bool bStopped = false;
    ~RsyncdRestart()
    {
        if (bStopped && QLIBCProcExec(kRsyncd, "start") < 0) {
            QLIB_LOGERR("failed to start S84rsyncd.sh.");
        }
    }
};

int Change(const char *szOldName, const char *szNewRsyncName, const char *szSecret, int op, RsyncdRestart *pRestart)
{
    std::string oldName = NetBkpAccountName(szOldName);
    std::string newName = NetBkpAccountName(szNewRsyncName);

    char szUse[16] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "use_rsyncd_conf", szUse, sizeof(szUse), 0) > 0 &&
        strcasecmp(szUse, "yes") == 0) {
        if (QLIBCProcExec(kRsyncd, "stop") < 0) {
            QLIB_LOGERR("failed to stop S84rsyncd.sh.");
        }
        pRestart->bStopped = true;
    }

    if (NetBackupSetAuthUser(oldName, newName, op) != 0) {
        return -1;
    }

    char szFound[4096] = {};
    int found = QLIBCFileGetLine(QORV_NETBKP_CONF_FILE, kSecretsLine, szFound, sizeof(szFound), 0);
    if (found < 0) {
        QLIB_LOGERR("QLIBCFileGetLine(szFile=[%s], szKey=[%s]) failed", QORV_NETBKP_CONF_FILE, kSecretsLine);
        return -1;
    }
    if (found == 0 && QLIBCFileAddLine(QORV_NETBKP_CONF_FILE, nullptr, kSecretsLine, QLIB_LINE_AFTER) <= 0) {
        QLIB_LOGERR("QLIBCFileAddLine(szFile=[%s], szLine=[%s]) failed", QORV_NETBKP_CONF_FILE, kSecretsLine);
        return -1;
    }

    const char *szOld = szOldName ? oldName.c_str() : nullptr;
    const char *szNew = szNewRsyncName ? newName.c_str() : nullptr;
    if (NetBackupSetRsyncdSecrets(szOld, szNew, szSecret, op) != 0) {
        return -1;
    }
    if (pRestart->bStopped) {
        // The daemon reads its files again at its start; give the stop time
        // to finish first.
        sleep(2);
    }
    return 0;
}

} // namespace

int QORVNetBackupSetServerPasswd(const char *szOldName, const char *szNewRsyncName, const char *szSecret, int op)
{
    bool bOk = (op == QORV_NETBKP_ACCOUNT_ADD && szNewRsyncName && szSecret) ||
               (op == QORV_NETBKP_ACCOUNT_RENAME && szOldName && szNewRsyncName && szSecret) ||
               (op == QORV_NETBKP_ACCOUNT_REMOVE && szOldName);
    if (!bOk) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    // Only the names and the secret the operation writes are looked at.
    bool blAdd = op != QORV_NETBKP_ACCOUNT_REMOVE;
    if ((op != QORV_NETBKP_ACCOUNT_ADD && !NetBkpNameIsValid(szOldName)) ||
        (blAdd && (!NetBkpNameIsValid(szNewRsyncName) || !NetBkpSecretIsValid(szSecret)))) {
        QLIB_LOGERR("bad account name or secret");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    RsyncdRestart restart;
    return Change(szOldName, szNewRsyncName, szSecret, op, &restart);
}
