// Takes the unit out of a Windows domain at every start when its model does
// not support domains (a configuration carried over from another model):
// back to the workgroup "WorkGroup" without restarting the SMB service,
// "domainjoined" and "enableduserhome" off.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_winjoin.h"

int MigrateCheckDomainConf()
{
    const char *szName = "MigrateCheckDomainConf";
    if (UPDTIsSupportDomain() || !UPDTIsDomainEnabled()) {
        QLIB_LOGERR("[%s] Skip removing domain config (is_support: %d, is_enabled: %d)", szName, UPDTIsSupportDomain(),
                    UPDTIsDomainEnabled());
        return 0;
    }

    QORVWINJOIN join{};
    join.iMode = 0;
    join.blNoRestart = 1;
    join.szName = "WorkGroup";
    join.szUser = "";
    join.szPasswd = "";
    int ret = 0;
    const char *szWord = "Success";
    if (QORVWinJoin1(&join) != 0) {
        QLIB_LOGERR("Failed to clear domain info, errno=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        ret = -1;
        szWord = "Failed";
    } else {
        if (QORVWinDomainJoinedSet(0) != 0) {
            QLIB_LOGERR("set domain config fail, errno=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
        if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, 5) == 0) {
            QLIBCFileSetKeyValue(QLIB_INFO_FILE, "enableduserhome", "no", QLIB_INFO_FORMAT);
            QLIBCFileUnlock(QLIB_LOCK_QORVINFO);
        }
    }
    QLIB_LOGERR("[%s] %s to removing config of domain", szName, szWord);
    return ret;
}
