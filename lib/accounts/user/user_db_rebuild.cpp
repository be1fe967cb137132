// Rebuilds the user database from the account files without touching the
// live files until the new ones are complete: it builds under a prefix of
// its own process and renames each new part over the live one, so every
// reader opens either the old or the new file of a part.
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

int QORVUserDBRebuild()
{
    std::string prefix = accounts::TempPrefix(QORV_USER_DB_TMP_PREFIX);
    // A process that died with this pid may have left parts behind; they
    // would be taken as built.
    accounts::RemoveParts(prefix, g_rgszUserDbSuffix, USER_DB_NPARTS);
    PQORVUSERDB pTmp = nullptr;
    if (QORVUserDBOpenFile(&pTmp, prefix.c_str()) < 0) {
        accounts::RemoveParts(prefix, g_rgszUserDbSuffix, USER_DB_NPARTS);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = 0;
    {
        accounts::RootEuid root;
        ret = accounts::RenameParts(prefix, QORV_USER_DB_PREFIX, g_rgszUserDbSuffix, USER_DB_NPARTS);
    }
    QORVUserDBClose(pTmp);
    if (ret != 0) {
        accounts::RemoveParts(prefix, g_rgszUserDbSuffix, USER_DB_NPARTS);
    }
    return ret;
}
