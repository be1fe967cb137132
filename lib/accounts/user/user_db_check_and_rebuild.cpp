// Decides on every open whether the cached user database is still good.
// A part that is missing or small, or an account file whose time differs
// from the one recorded, makes this process rebuild; a part that another
// process has rebuilt since this handle was opened makes it reopen.
//
// Berkeley DB keeps the pages this process has read, so the deprecated
// mark another process writes into the old file may never show through
// this handle: a part no longer being the file at its path says the same
// and cannot be stale.
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserDBCheckAndRebuild(PQORVUSERDB *ppUserDB)
{
    if (!ppUserDB || !*ppUserDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVUSERDB pUserDB = *ppUserDB;
    PQLIBBDB rgpPart[USER_DB_NPARTS];
    for (int i = 0; i < USER_DB_NPARTS; ++i) {
        rgpPart[i] = *UserDbPart(pUserDB, i);
        if (!rgpPart[i]) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    const QLIBBDBSOURCE rgSources[] = {
        {QORV_PASSWD_FILE, pUserDB->pPWDName},
        {QORV_USER_CONF_FILE, pUserDB->pPWDQorvser},
        {QORV_SHADOW_FILE, pUserDB->pPWDShadow},
        {QORV_APPPRIV_FILE, pUserDB->pPWDAppPrivilege},
    };
    int ret = QLIBCBdbPartsCheckAndRebuild(QORV_USER_DB_PREFIX, g_rgszUserDbSuffix, rgpPart, USER_DB_NPARTS, rgSources,
                                           static_cast<int>(sizeof rgSources / sizeof rgSources[0]), QORVUserDBRebuild,
                                           "QORVUserDBRebuild");
    if (ret <= 0) {
        return ret;
    }
    if (QORVUserDBOpenFile(ppUserDB, QORV_USER_DB_PREFIX) < 0) {
        QLIB_LOGERR("QORVUserDBOpenFile() Error, QLIBError=(0x%04X)", QLIBCErrGet());
        return -1;
    }
    return 1;
}
