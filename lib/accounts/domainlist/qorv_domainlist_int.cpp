// The refresh of an account database from its domain list.
#include "qorv_domainlist_int.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"
#include "qorv_group.h"
#include "qorv_user.h"

namespace
{

struct ListDb {
    const char *szList;
    const char *szWhat; // "domain user", "domain group"
    const char *szDb;   // "user", "group"
};
const ListDb kDbs[2] = {
    {QORV_DOMAIN_USER_LIST, "domain user", "user"},
    {QORV_DOMAIN_GROUP_LIST, "domain group", "group"},
};

// 1 when the list changed since the database was built, 0 when not, -1.
int ListChanged(int iList)
{
    const char *szList = kDbs[iList].szList;
    int changed = -1;
    if (iList == 0) {
        PQORVUSERDB pDb = QORVUserDBOpen();
        if (!pDb) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        changed = QLIBCBdbFileIsChanged(pDb->pPWDName, szList, 0);
        QORVUserDBClose(pDb);
    } else {
        PQORVGROUPDB pDb = QORVGroupDBOpen();
        if (!pDb) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        changed = QLIBCBdbFileIsChanged(pDb->pGRPName, szList, 0);
        QORVGroupDBClose(pDb);
    }
    if (changed < 0) {
        QLIB_LOGERR("QLIBCBdbFileIsChanged [%s] failed", szList);
    }
    return changed;
}

int Refresh(int iList, int fForce, bool blChild)
{
    const ListDb &db = kDbs[iList];
    struct stat st {
    };
    if (!blChild && (fForce || QORVWinIsDomainListExpired(db.szList))) {
        // Only a fetch that ran in this process can have failed here.
        bool blFetchChild = false;
        int ret = DomainListFetch(iList, &blFetchChild);
        if (ret != 0) {
            if (stat(db.szList, &st) == 0 && st.st_size > 0) {
                QLIB_LOGERR("QORVWinGetDomainUG(%s) failed, using old data", db.szWhat);
                ret = 0;
            } else {
                QLIB_LOGERR("QORVWinGetDomainUG(%s) failed.", db.szWhat);
                ret = -1;
            }
            if (blFetchChild) {
                _exit(ret < 0 ? 1 : 0);
            }
            return ret;
        }
        if (blFetchChild) {
            // The background fetch does its own refresh and ends there,
            // never returning into the code that started it.
            _exit(Refresh(iList, fForce, true) < 0 ? 1 : 0);
        }
    }
    if (stat(db.szList, &st) != 0) {
        QLIB_LOG(LOG_INFO, "%s not ready, skip rebuilding %s db.", db.szList, db.szWhat);
        return 0;
    }
    if (!fForce) {
        int changed = ListChanged(iList);
        if (changed <= 0) {
            return changed;
        }
    }
    int rc = iList == 0 ? QORVUserDBRebuild() : QORVGroupDBRebuild();
    if (rc < 0) {
        QLIB_LOGERR("%s db rebuild failed, [0x%04X %s:%d]", db.szDb, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    QLIB_LOGERR("%s rebuild successful", db.szWhat);
    return 1;
}

} // namespace

int DomainDbRefresh(int iList, int fForce)
{
    return Refresh(iList, fForce, false);
}
