// Decides whether the share database a handle holds still matches the share
// configuration: a missing or small live file, or a configuration whose
// time differs from the one stored, makes this process rebuild; a file
// another process has rebuilt since makes it reopen.
//
// Berkeley DB keeps the pages this process has read, so the deprecated
// mark another process writes into the old file may never show through
// this handle: the handle's file no longer being the one at the path says
// the same and cannot be stale.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

namespace
{

int StatErrorCode(int err)
{
    switch (err) {
    case EACCES:
        return ERR_ACCESS;
    case ENOMEM:
        return ERR_OUT_OF_MEMORY;
    case ENOENT:
        return ERR_NO_DEVICE;
    default:
        return ERR_STAT;
    }
}

int Reopen(PQORVSHAREDB *ppShareDB)
{
    if (QORVShareDBOpen(ppShareDB, QORV_SHARE_DB) < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return 1;
}

} // namespace

int QORVShareDBCheckAndRebuild(PQORVSHAREDB *ppShareDB)
{
    if (!ppShareDB || !*ppShareDB || !(*ppShareDB)->pDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBBDB pDb = (*ppShareDB)->pDb;
    bool blRebuild = false;
    struct stat st;
    if (stat(QORV_SHARE_DB, &st) != 0) {
        QLIB_LOGERR("stat(%s) failed, so rebuild db. (errno=%s)", QORV_SHARE_DB, strerror(errno));
        blRebuild = true;
    } else if (st.st_size < QORV_SHARE_DB_MIN_SIZE) {
        QLIB_LOGERR("st_size(%s)=%lld, so rebuild db.", QORV_SHARE_DB, static_cast<long long>(st.st_size));
        blRebuild = true;
    }
    if (!blRebuild) {
        int iDeprecated = QLIBCBdbDeprecatedGet(pDb);
        if (iDeprecated == -1) {
            return -1;
        }
        if (iDeprecated == 1 || share::DbReplaced(pDb, QORV_SHARE_DB)) {
            return Reopen(ppShareDB);
        }
        if (iDeprecated != 0) {
            return iDeprecated;
        }
        if (stat(QORV_SMB_CONF, &st) != 0) {
            QLIB_ERR_SET(StatErrorCode(errno));
            return -1;
        }
        int ret = QLIBCBdbIsNeedToRebuild(pDb, st.st_mtime);
        if (ret != 1) {
            return ret;
        }
    }
    if (QORVShareDBRebuild() != 0) {
        return -1;
    }
    // The replaced file, which other processes may still hold, tells them
    // to reopen; written now, since this handle is closed only by the
    // reopen below.
    if (QLIBCBdbDeprecatedSet(pDb, 1) != 0 || share::FlushDb(pDb) != 0) {
        return -1;
    }
    return Reopen(ppShareDB);
}
