// Stores a share record under its upper-cased name. The record is rebuilt
// and packed before anything is deleted, and a failed write puts the old
// record back, so neither a bad record nor a full disk loses the share.
#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBSet(PQORVSHAREDB pShareDB, const char *szOldName, const QORVSHARE *pShare)
{
    if (!pShareDB || !pShareDB->pDb || !pShare || !pShare->szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key;
    if (!share::UpperName(pShare->szName, &key)) {
        return -1;
    }
    std::string oldKey;
    if (szOldName && !share::UpperName(szOldName, &oldKey)) {
        return -1;
    }
    if (!szOldName && QORVShareDBCheckExists(pShareDB, key.c_str(), static_cast<int>(key.size())) == 1) {
        QLIB_ERR_SET(ERR_SHARE_EXISTS);
        return -1;
    }
    share::ShareRec rebuilt(QORVShareAlloc(pShare));
    if (!rebuilt.p) {
        return -1;
    }
    int cbPacked = 0;
    share::Heap<void> packed(QORVShareDBPack(rebuilt.p, &cbPacked));
    if (!packed.p) {
        QLIB_LOGERR("errno=%d/%s, malloc failed.\n", errno, strerror(errno));
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }

    // What the old name held, to put back when the new record cannot be
    // written.
    share::Heap<void> oldValue;
    int cbOld = 0;
    const bool blRename = szOldName && oldKey != key;
    if (szOldName) {
        if (QLIBCBdbGet(pShareDB->pDb, oldKey.c_str(), static_cast<int>(oldKey.size() + 1), &oldValue.p, &cbOld) != 0) {
            QLIBCBdbFree(oldValue.p);
            oldValue.p = nullptr;
        }
        if (blRename && oldValue.p) {
            // A failure is ignored: the old record may be gone already.
            QLIBCBdbDelete(pShareDB->pDb, oldKey.c_str(), static_cast<int>(oldKey.size() + 1));
        }
    }
    if (QLIBCBdbSet(pShareDB->pDb, key.c_str(), static_cast<int>(key.size() + 1), packed.p, cbPacked) != 0) {
        int err = QLIBCErrGet();
        if (blRename && oldValue.p) {
            QLIBCBdbSet(pShareDB->pDb, oldKey.c_str(), static_cast<int>(oldKey.size() + 1), oldValue.p, cbOld);
        }
        QLIB_ERR_SET(err);
        return -1;
    }
    return 0;
}
