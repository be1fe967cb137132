// Opens a share database file. The live database is rebuilt when it cannot
// be opened; any other path is created and built from the share
// configuration, then closed and opened again, since Berkeley DB writes a
// file only when it is closed.
#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

PQLIBBDB OpenOrLog(const char *szPath, int flags)
{
    PQLIBBDB pDb = QLIBCBdbOpen(szPath, flags, 0);
    if (!pDb) {
        QLIB_LOGERR("QLIBCBdbOpen [%s] failed. qorverr=0x%04X", szPath, QLIBCErrGet());
    }
    return pDb;
}

} // namespace

int QORVShareDBOpen(PQORVSHAREDB *ppShareDB, const char *szPath)
{
    if (!ppShareDB || !szPath || !*szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    auto *pNew = static_cast<PQORVSHAREDB>(calloc(1, sizeof(QORVSHAREDB)));
    if (!pNew) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    share::Db db(pNew);
    int ret = 0;
    db.p->pDb = QLIBCBdbOpen(szPath, O_RDWR, 0);
    if (!db.p->pDb && strcmp(szPath, QORV_SHARE_DB) == 0) {
        QORVShareDBRebuild();
        db.p->pDb = QLIBCBdbOpen(szPath, O_RDWR, 0);
        if (!db.p->pDb) {
            QLIB_LOGERR("share db is still not ready after rebuild");
            return -1;
        }
    } else if (!db.p->pDb) {
        db.p->pDb = OpenOrLog(szPath, O_RDWR | O_CREAT);
        if (!db.p->pDb || QLIBCBdbDeprecatedSet(db.p->pDb, 0) != 0) {
            return -1;
        }
        FilePtr fpConf(fopen(QORV_SMB_CONF, "re"));
        if (!fpConf) {
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        }
        int rcBuild = QORVShareDBBuild(fpConf.get(), db.p);
        fpConf.reset();
        if (rcBuild != 0) {
            return -1;
        }
        int rcClose = QLIBCBdbClose(db.p->pDb);
        db.p->pDb = rcClose == 0 ? OpenOrLog(szPath, O_RDWR) : nullptr;
        if (!db.p->pDb) {
            return -1;
        }
        ret = 1;
    }
    if (*ppShareDB) {
        QORVShareDBClose(*ppShareDB);
    }
    *ppShareDB = db.p;
    db.p = nullptr;
    return ret;
}
