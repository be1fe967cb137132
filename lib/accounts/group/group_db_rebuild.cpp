// Rebuilds the group database from the group files without touching the
// live files until the new ones are complete: it builds under a prefix of
// its own process and renames each new part over the live one, so every
// reader opens either the old or the new file of a part.
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupDBRebuild()
{
    // The parts move in this order: the gid part, which the dump walks,
    // comes last, so a half-moved database is never walked without names.
    static const char *const rgszRenameOrder[GROUP_DB_NPARTS] = {
        QORV_GROUP_DB_SUFFIX_NAME,
        QORV_GROUP_DB_SUFFIX_DESC,
        QORV_GROUP_DB_SUFFIX_GID,
    };
    std::string prefix = QLIBCBdbTempPrefix(QORV_GROUP_DB_TMP_PREFIX);
    // A process that died with this pid may have left parts behind; they
    // would be taken as built.
    QLIBCBdbPartsRemove(prefix.c_str(), g_rgszGroupDbSuffix, GROUP_DB_NPARTS);
    PQORVGROUPDB pTmp = nullptr;
    if (QORVGroupDBOpenFile(&pTmp, prefix.c_str()) < 0) {
        QLIBCBdbPartsRemove(prefix.c_str(), g_rgszGroupDbSuffix, GROUP_DB_NPARTS);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int ret = 0;
    {
        accounts::RootEuid root;
        ret = QLIBCBdbPartsRename(prefix.c_str(), QORV_GROUP_DB_PREFIX, rgszRenameOrder, GROUP_DB_NPARTS);
    }
    QORVGroupDBClose(pTmp);
    if (ret != 0) {
        QLIBCBdbPartsRemove(prefix.c_str(), g_rgszGroupDbSuffix, GROUP_DB_NPARTS);
    }
    return ret;
}
