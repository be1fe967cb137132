// Decides on every open whether the cached group database is still good.
// A part that is missing or small, or a group file whose time differs from
// the one recorded, makes this process rebuild; a part that another process
// has rebuilt since this handle was opened makes it reopen.
//
// Berkeley DB keeps the pages this process has read, so the deprecated
// mark another process writes into the old file may never show through
// this handle: a part no longer being the file at its path says the same
// and cannot be stale.
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupDBCheckAndRebuild(PQORVGROUPDB *ppGroupDB)
{
    if (!ppGroupDB || !*ppGroupDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVGROUPDB pGroupDB = *ppGroupDB;
    PQLIBBDB rgpPart[GROUP_DB_NPARTS];
    for (int i = 0; i < GROUP_DB_NPARTS; ++i) {
        rgpPart[i] = *GroupDbPart(pGroupDB, i);
        if (!rgpPart[i]) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    const QLIBBDBSOURCE rgSources[] = {
        {QORV_GROUP_FILE, pGroupDB->pGRPName},
        {QORV_GROUP_DESC_FILE, pGroupDB->pGRPDesc},
    };
    int ret = QLIBCBdbPartsCheckAndRebuild(QORV_GROUP_DB_PREFIX, g_rgszGroupDbSuffix, rgpPart, GROUP_DB_NPARTS,
                                           rgSources, static_cast<int>(sizeof rgSources / sizeof rgSources[0]),
                                           QORVGroupDBRebuild, "QORVGroupDBRebuild");
    if (ret <= 0) {
        return ret;
    }
    if (QORVGroupDBOpenFile(ppGroupDB, QORV_GROUP_DB_PREFIX) < 0) {
        QLIB_LOGERR("QORVGroupDBOpenFile() Error, QLIBError=(0x%04X)", QLIBCErrGet());
        return -1;
    }
    return 1;
}
