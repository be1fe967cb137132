// Decides whether the share database a handle holds still matches the share
// configuration: a missing or small live file, or a configuration whose
// time differs from the one stored, makes this process rebuild; a file
// another process has rebuilt since makes it reopen.
//
// The replaced file, which other processes may still hold, is marked
// deprecated and written out at once, since this handle is closed only by
// the reopen that follows.
#include "qlib_err.h"
#include "qorv_share.h"

namespace
{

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
    static const char *const rgszSuffix[] = {""};
    const QLIBBDBSOURCE source = {QORV_SMB_CONF, pDb};
    int verdict = QLIBCBdbPartsCheck(QORV_SHARE_DB, rgszSuffix, &pDb, 1, &source, 1);
    if (verdict < 0) {
        return -1;
    }
    if (verdict == QLIB_BDB_PARTS_CURRENT) {
        return 0;
    }
    if (verdict == QLIB_BDB_PARTS_REOPEN) {
        return Reopen(ppShareDB);
    }
    if (QORVShareDBRebuild() != 0) {
        return -1;
    }
    if (QLIBCBdbDeprecatedSet(pDb, 1) != 0 || QLIBCBdbSync(pDb) != 0) {
        return -1;
    }
    return Reopen(ppShareDB);
}
