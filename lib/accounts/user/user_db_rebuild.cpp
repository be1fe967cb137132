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
    std::string prefix = QLIBCBdbTempPrefix(QORV_USER_DB_TMP_PREFIX);
    // A process that died with this pid may have left parts behind; they
    // would be taken as built.
    QLIBCBdbPartsRemove(prefix.c_str(), g_rgszUserDbSuffix, USER_DB_NPARTS);
    PQORVUSERDB pTmp = nullptr;
    if (QORVUserDBOpenFile(&pTmp, prefix.c_str()) < 0) {
        QLIBCBdbPartsRemove(prefix.c_str(), g_rgszUserDbSuffix, USER_DB_NPARTS);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = 0;
    {
        accounts::RootEuid root;
        ret = QLIBCBdbPartsRename(prefix.c_str(), QORV_USER_DB_PREFIX, g_rgszUserDbSuffix, USER_DB_NPARTS);
    }
    QORVUserDBClose(pTmp);
    if (ret != 0) {
        QLIBCBdbPartsRemove(prefix.c_str(), g_rgszUserDbSuffix, USER_DB_NPARTS);
    }
    return ret;
}
