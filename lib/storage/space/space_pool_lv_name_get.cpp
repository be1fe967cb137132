// The logical-volume name for what is to live on it: "volume_<n>" for a
// volume, "lv" for a whole-group space, and for an iSCSI target its key in
// the pool's meta store or the first free "iscsi_<n>" of the pool.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_poolmeta.h"
#include "qorv_space.h"

namespace
{

// Bounds the search for a free target name to "iscsi_0" through "iscsi_999".
constexpr int kMaxTargets = 1000;

} // namespace

int QORVSpacePoolLvNameGet(const SPACE_POOL_LV_REFERENCE *pReference, char *szBuf, size_t cbBuf)
{
    if (!pReference || !pReference->szReference || !szBuf || cbBuf == 0) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szRef = pReference->szReference;
    // The text after "/volume" is appended as it stands, so "/volume3" becomes "volume_3".
    if (strncmp(szRef, "/volume", 7) == 0) {
        return storage::CopyOut(std::string("volume_") + (szRef + 7), szBuf, cbBuf);
    }
    if (strcmp(szRef, "lv") == 0) {
        return storage::CopyOut("lv", szBuf, cbBuf);
    }
    const char *szVgPath = pReference->szVgPath;
    if (!szVgPath) {
        QLIB_LOGERR("bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szKey[POOL_META_FIELD_SIZE] = "";
    // The lookup is by value: it asks the store for the key whose value is this reference. An
    // empty result means the target has no name yet.
    SPACE_POOL_META_PAIR pair = {nullptr, szRef};
    if (QORVSpacePoolMetaGet(szVgPath, &pair, szKey, sizeof(szKey)) != 0) {
        return -1;
    }
    if (szKey[0]) {
        return storage::CopyOut(szKey, szBuf, cbBuf);
    }

    SPACE_INFO *pSpaces = nullptr;
    // The lookup must yield exactly one space for the group path; any other count fails.
    if (QORVSpaceInfoGet(szVgPath, &pSpaces) != 1) {
        QLIB_LOGERR("Failed to get space info: space path='%s'", szVgPath);
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    std::set<std::string> taken;
    const LVM_VG_INFO *pVg = pSpaces->pVgInfo;
    // Whether a group was found is kept, and the names are copied, before the list is freed, since
    // pVg is not used after the free.
    bool blHasVg = pVg != nullptr;
    for (const LVM_LV_INFO *pLv = pVg ? pVg->pLvList : nullptr; pLv; pLv = pLv->pNext) {
        taken.insert(pLv->szName);
    }
    QORVSpaceInfoFree(pSpaces);
    if (!blHasVg) {
        QLIB_LOGERR("No vg info: is it VG? '%s'", szVgPath);
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    // Takes the lowest free number: with "iscsi_0" and "iscsi_2" in use, "iscsi_1" is returned.
    for (int i = 0; i < kMaxTargets; ++i) {
        std::string szName = "iscsi_" + std::to_string(i);
        if (taken.count(szName) == 0) {
            return storage::CopyOut(szName, szBuf, cbBuf);
        }
    }
    QLIB_LOGERR("failed to get new lv name for %s", szRef);
    QLIB_ERR_SET(ERR_NOT_FOUND);
    return -1;
}
