// Creates, changes or renames a local group, and on a rename follows the
// group into the user lists of every share.
#include <syslog.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "../qorv_accounts_int.h"
#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"
#include "qorv_group.h"
#include "qorv_plugin.h"
#include "qorv_share.h"

namespace
{

// The password, group and share locks are held together for the whole set. The same mask, without
// the exclusive flag, releases them.
constexpr uint32_t kSetLocks = QLIB_LOCK_PW | QLIB_LOCK_GR | QLIB_LOCK_SMB;

// Renames "@<old>" to "@<new>" in the three user lists of every share and
// rewrites the share configuration. 0 or -1.
int RenameInShares(const char *szOldStored, const char *szNew)
{
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    if (!pShareDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // Each share name is handled once, even if the cursor returns it again. The set also shows at
    // the end whether any share was read at all.
    std::set<std::string> handled;
    PQORVSHARE pShare = nullptr;
    int ret = 0;
    while (QORVShareDBCursorGet(pShareDB, &pShare) == 0) {
        if (!handled.insert(pShare->szName).second) {
            continue;
        }
        char *rgszNew[3] = {};
        // A null list is passed on as an empty text, so ReplaceGrpInString always gets a string.
        const char *const rgszIn[3] = {pShare->szInvalidUsers ? pShare->szInvalidUsers : "",
                                       pShare->szWriteList ? pShare->szWriteList : "",
                                       pShare->szReadList ? pShare->szReadList : ""};
        bool bChanged = false;
        // The loop stops at the first failure. A result of 1 means the list had the old group in
        // it and was rewritten.
        for (int i = 0; i < 3 && ret == 0; ++i) {
            int r = ReplaceGrpInString(rgszIn[i], &rgszNew[i], szOldStored, szNew);
            if (r < 0) {
                QLIB_LOGERR("ReplaceGrpInString fail QORVErr=[0x%04X]", QLIBCErrGet());
                ret = -1;
            }
            bChanged = bChanged || r == 1;
        }
        if (ret == 0 && bChanged) {
            // tmpl is a member-wise copy of the share. Its three lists point at the rewritten text
            // where there is one, and at the original otherwise.
            QORVSHARE tmpl = *pShare;
            tmpl.szInvalidUsers = const_cast<char *>(rgszNew[0] ? rgszNew[0] : rgszIn[0]);
            tmpl.szWriteList = const_cast<char *>(rgszNew[1] ? rgszNew[1] : rgszIn[1]);
            tmpl.szReadList = const_cast<char *>(rgszNew[2] ? rgszNew[2] : rgszIn[2]);
            PQORVSHARE pNew = QORVShareAlloc(&tmpl);
            if (!pNew || QORVShareDBSet(pShareDB, pShare->szName, pNew) != 0) {
                QLIB_LOGERR("QORVShareDBSet failed. qorverr=0x%04X", QLIBCErrGet());
                ret = -1;
            }
            QORVShareFree(pNew);
        }
        // Only the texts ReplaceGrpInString made are freed.
        for (int i = 0; i < 3; ++i) {
            if (rgszNew[i] && rgszNew[i] != rgszIn[i]) {
                free(rgszNew[i]);
            }
        }
        if (ret != 0) {
            break;
        }
    }
    // Frees the record the cursor last returned, once, after the walk.
    QORVShareFree(pShare);
    // The configuration is dumped only when every share succeeded and at least one share was read,
    // so an empty share database is not rewritten.
    if (ret == 0 && !handled.empty() && QORVShareDBDump(pShareDB) != 0) {
        QLIB_LOGERR("QORVShareDBDump failed. qorverr=0x%04X", QLIBCErrGet());
        ret = -1;
    }
    QORVShareDBClose(pShareDB);
    return ret;
}

// The database part of the set, under the locks. 0 or -1.
int SetLocked(const char *szOldName, PQORVGROUP pGroup)
{
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    if (!pGroupDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // Closes the database on every early return. It is disarmed before the explicit close below so
    // that the handle is not closed twice.
    struct Closer {
        PQORVGROUPDB p;
        ~Closer()
        {
            if (p) {
                QORVGroupDBClose(p);
            }
        }
    } closer{pGroupDB};

    bool bAllocated = false;
    // A gid of -1 asks for a free gid. bAllocated marks that the current-gid record must be
    // updated after the write.
    if (pGroup->gid == static_cast<gid_t>(-1)) {
        gid_t gid = static_cast<gid_t>(-1);
        if (QORVGroupGetFreeGid(pGroupDB, &gid) != 0 || gid == static_cast<gid_t>(-1)) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        pGroup->gid = gid;
        bAllocated = true;
    }
    std::string newKey;
    // The key is the upper-cased name, cut to fit the key size with its NUL. A name that cannot be
    // converted, or that gives an empty key, is rejected.
    if (!accounts::UpperName(pGroup->szName, QORV_GROUP_KEY_SIZE - 1, &newKey) || newKey.empty()) {
        QLIB_LOG(LOG_NOTICE, "pGroup->szName[%s] is BAD.", pGroup->szName);
        QLIB_ERR_SET(ERR_BAD_GROUP_NAME);
        return -1;
    }
    bool bNewExists =
        QORVGroupDBCheckExists(pGroupDB, newKey.c_str(), static_cast<int>(newKey.size()), nullptr, 0) == 1;
    char szOldStored[QORV_GROUP_KEY_SIZE] = {};
    std::string oldKey;
    if (!szOldName) {
        if (bNewExists) {
            QLIB_ERR_SET(ERR_GROUP_EXISTS);
            return -1;
        }
    } else {
        // On a case-only rename, for example "Staff" to "STAFF", both names give the same key, so
        // the group must already exist under it. Any other new name must not exist yet.
        bool bCaseOnly = QLIBCUnicodeUTF8StrCaseCmp(szOldName, pGroup->szName) == 0;
        if (!bCaseOnly && bNewExists) {
            QLIB_ERR_SET(ERR_GROUP_EXISTS);
            return -1;
        }
        if (bCaseOnly && !bNewExists) {
            QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
            return -1;
        }
        if (!accounts::UpperName(szOldName, QORV_GROUP_KEY_SIZE - 1, &oldKey)) {
            return -1;
        }
        if (oldKey.empty()) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
        // szOldStored receives the name as it is stored. That name is compared below and searched
        // for in the shares.
        if (QORVGroupDBCheckExists(pGroupDB, oldKey.c_str(), static_cast<int>(oldKey.size()), szOldStored,
                                   sizeof(szOldStored)) != 1) {
            QLIB_ERR_SET(ERR_NO_SUCH_GROUP);
            return -1;
        }
    }
    // A null key creates the group, and a given key renames from that key. For a create, oldKey is
    // empty, so its length is 0.
    if (QORVGroupDBSet(pGroupDB, szOldName ? oldKey.c_str() : nullptr, static_cast<int>(oldKey.size()), pGroup) != 0) {
        QLIB_LOGERR("QORVGroupDBSet failed. qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    if (bAllocated) {
        // The current-gid record is replaced: it is deleted first, where a missing record is
        // accepted, and then written with the gid as a 32-bit value.
        if (QLIBCBdbDelete(pGroupDB->pGRPGID, QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN) != 0 &&
            QLIBCErrGet() != ERR_NOT_FOUND) {
            QLIB_ERR_SET(ERR_DB_DELETE);
            return -1;
        }
        int32_t value = static_cast<int32_t>(pGroup->gid);
        if (QLIBCBdbSet(pGroupDB->pGRPGID, QORV_GROUP_CURRENT_GID_KEY, QORV_GROUP_CURRENT_GID_KEY_LEN, &value,
                        sizeof(value)) != 0) {
            QLIB_ERR_SET(ERR_DB_WRITE);
            return -1;
        }
    }
    if (QORVGroupDBDump(pGroupDB) != 0) {
        QLIB_LOGERR("QORVGroupDBDump failed. qorverr=0x%04X", QLIBCErrGet());
        return -1;
    }
    // Closed before the shares are dumped: their dump checks the lists
    // against the group database, which must hold the new name by then.
    closer.p = nullptr;
    if (QORVGroupDBClose(pGroupDB) != 0) {
        return -1;
    }
    // Shares are rewritten only when the stored name differs byte for byte from the new one. So
    // "staff" to "Staff" is followed into the shares, but a set under an unchanged name is not.
    if (szOldName && strcmp(szOldStored, pGroup->szName) != 0 && RenameInShares(szOldStored, pGroup->szName) != 0) {
        QLIB_LOGERR("Rename group in smb.conf failed.");
        return -1;
    }
    return 0;
}

} // namespace

int QORVGroupSet(const char *szOldName, PQORVGROUP pGroup)
{
    if (!pGroup || !pGroup->szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PLUGIN_COMMON_DATA plugin = {};
    // The PRE hooks run before the lock is taken, with a result of 0. The POST hooks below run
    // with the real result, even when locking failed.
    QORVPluginInit("group", "group_set", &plugin);
    GroupSetPluginArgSet(QORV_PLUGIN_PRE, &plugin, szOldName, pGroup->szName, 0);

    int ret = -1;
    bool bLocked = QLIBCFileLock(kSetLocks | QLIB_LOCK_EXCLUSIVE, 5) == 0;
    if (!bLocked) {
        QLIB_ERR_SET(ERR_LOCK);
    } else {
        ret = SetLocked(szOldName, pGroup);
    }
    // Captures the set's error before the hooks and the unlock can overwrite it. It is restored
    // only when the set failed, but a failed unlock returns -1 with ERR_UNLOCK even after a
    // successful set.
    accounts::SavedError saved;
    GroupSetPluginArgSet(QORV_PLUGIN_POST, &plugin, szOldName, pGroup->szName, ret);
    QORVPluginExit(&plugin);
    if (bLocked && QLIBCFileUnlock(kSetLocks) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    if (ret != 0) {
        saved.Restore();
    }
    return ret;
}
