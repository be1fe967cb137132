// What a logical volume of a storage pool carries, told by its name: a
// volume, an iSCSI target (named in the pool's meta store), the whole
// space of the pool's super block, or the meta store itself.
#include <cctype>
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_poolmeta.h"
#include "qorv_space.h"
#include "qorv_spaceblock.h"

namespace
{

// The number after a prefix, digits only.
bool NumberAfter(const char *szName, const char *szPrefix, std::string &szNumber)
{
    size_t cchPrefix = strlen(szPrefix);
    if (strncmp(szName, szPrefix, cchPrefix) != 0 || !szName[cchPrefix]) {
        return false;
    }
    for (const char *p = szName + cchPrefix; *p; ++p) {
        if (!isdigit(static_cast<unsigned char>(*p))) {
            return false;
        }
    }
    szNumber = szName + cchPrefix;
    return true;
}

} // namespace

int QORVSpacePoolLvNameParse(const SPACE_POOL_LV_CONTEXT *pContext, char *szReference, size_t cbReference, int *pnKind)
{
    if (!pContext || !pContext->szLvName || !pContext->szVgPath || !szReference || cbReference == 0 || !pnKind ||
        (strcmp(pContext->szLvName, "lv") == 0 && !pContext->pBlock)) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szName = pContext->szLvName;
    std::string szNumber;
    if (NumberAfter(szName, "volume_", szNumber)) {
        if (storage::CopyOut("/volume" + szNumber, szReference, cbReference) != 0) {
            return -1;
        }
        *pnKind = LVM_LV_KIND_VOLUME;
        return 0;
    }
    if (NumberAfter(szName, "iscsi_", szNumber)) {
        char szTarget[POOL_META_FIELD_SIZE] = "";
        SPACE_POOL_META_PAIR pair = {szName, nullptr};
        if (QORVSpacePoolMetaGet(pContext->szVgPath, &pair, szTarget, sizeof(szTarget)) != 0) {
            QLIB_LOGERR("failed to get pool meta from '%s', key: '%s'", pContext->szVgPath, szName);
            return -1;
        }
        // A target whose name the store does not hold has no reference;
        // an empty one would name no target and match every empty name.
        if (!szTarget[0]) {
            QLIB_LOGERR("failed to get pool meta from '%s', key: '%s'", pContext->szVgPath, szName);
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return -1;
        }
        if (storage::CopyOut(szTarget, szReference, cbReference) != 0) {
            return -1;
        }
        *pnKind = LVM_LV_KIND_ISCSI;
        return 0;
    }
    if (strcmp(szName, "lv") == 0) {
        std::string szBlockRef(pContext->pBlock->szReference,
                               strnlen(pContext->pBlock->szReference, sizeof(pContext->pBlock->szReference)));
        if (storage::CopyOut(szBlockRef, szReference, cbReference) != 0) {
            return -1;
        }
        *pnKind = static_cast<int>(pContext->pBlock->nSpaceType);
        return 0;
    }
    if (strcmp(szName, POOL_META_LV_NAME) == 0) {
        return 0;
    }
    QLIB_LOGERR("Unknown lv name '%s'", szName);
    QLIB_ERR_SET(ERR_BAD_PARAMETER);
    return -1;
}
