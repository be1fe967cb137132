// Creates and changes local users, several in one call, and carries each
// new user or new name into everything that names users: preference and
// home folders, share lists, group members, the network-backup account,
// the VPN privilege file and the FTP chroot list.
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_utf8.h"
#include "qorv_fs.h"
#include "qorv_group.h"
#include "qorv_sched.h"
#include "qorv_share.h"
#include "qorv_user.h"
#include "qorv_user_int.h"

namespace
{

constexpr uint32_t kSetLocks = QLIB_LOCK_PW | QLIB_LOCK_GR | QLIB_LOCK_SMB;
constexpr int kDefaultGid = 100;

const char kEnabled[] = "enabled";
const char kDisabled[] = "disabled";
const char kUnchanged[] = "unchanged";

// Mount types removed below a renamed home: iso9660, udf and cifs.
constexpr int kHomeMountTypes = 0x1a0;

// What one set works with.
struct SetState {
    const char *const *rgszOld = nullptr;
    PQORVUSER *rgpUser = nullptr;
    int n = 0;
    PQLIBMRESULT *ppMResult = nullptr;
    PQLIBSZHASH pshRename = nullptr;
    std::vector<char> changed;
    std::vector<char> inMap; // the item's old name entered the rename map
    std::vector<const char *> expire;
    USER_SET_PLUGIN_DATA *pCtx = nullptr;

    ~SetState()
    {
        QLIBCSzHashFree(pshRename);
        if (pCtx) {
            QORVPluginExit(&pCtx->stPluginCommonData);
            free(pCtx);
        }
    }
};

// The outcome of one item: its code, or a stop of the whole set.
enum class Item { Ok, Failed, Stop };

// A uid a caller may ask for: a free one of the local range.
bool UidIsFree(PQORVUSERDB pUserDB, int32_t uid)
{
    if (uid < QORV_UID_FIRST || uid > QORV_UID_LAST) {
        return false;
    }
    std::vector<std::string> owners;
    return UserDbUidRecords(pUserDB->pPWDUID, UserUidKey(static_cast<unsigned>(uid)), &owners) == 0 && owners.empty();
}

// Records the uid handed out last, as the next free-uid search starts there.
int StoreCurrentUid(PQORVUSERDB pUserDB, int32_t uid)
{
    if (QLIBCBdbDelete(pUserDB->pPWDUID, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN) != 0 &&
        QLIBCErrGet() != ERR_NOT_FOUND) {
        QLIB_ERR_SET(ERR_DB_DELETE);
        return -1;
    }
    if (QLIBCBdbSet(pUserDB->pPWDUID, QORV_USER_CURRENT_UID_KEY, QORV_USER_CURRENT_UID_KEY_LEN, &uid, sizeof(uid)) !=
        0) {
        QLIB_ERR_SET(ERR_DB_WRITE);
        return -1;
    }
    return 0;
}

// Makes the record's home folder the one below the homes root; the
// record may move.
int SetHomeDir(PQORVUSER *ppUser)
{
    PQORVUSER pUser = *ppUser;
    std::string dir = std::string(QORV_USER_HOMES_ROOT) + "/" + pUser->szName;
    if (pUser->szDir && dir == pUser->szDir) {
        return 0;
    }
    // Copies: the refill may not read from the block it rewrites.
    const std::string name = pUser->szName, passwd = pUser->szPasswd ? pUser->szPasswd : "",
                      gecos = pUser->szGecos ? pUser->szGecos : "", shell = pUser->szShell ? pUser->szShell : "",
                      mail = pUser->szMail ? pUser->szMail : "";
    int32_t iPrivilege = pUser->iPrivilege;
    if (QORVUserAlloc(ppUser, name.c_str(), passwd.c_str(), pUser->uid, pUser->gid, gecos.c_str(), dir.c_str(),
                      shell.c_str(), pUser->iExpireDay, pUser->iChangeLocked, mail.c_str()) != 0) {
        return -1;
    }
    (*ppUser)->iPrivilege = iPrivilege;
    return 0;
}

// A new user. Its code in *pCode.
Item SetNew(SetState &st, PQORVUSERDB pUserDB, int i, int *pCode)
{
    PQORVUSER pUser = st.rgpUser[i];
    std::string key;
    if (!accounts::UpperName(pUser->szName, QORV_USER_KEY_SIZE, &key) || key.empty()) {
        QLIB_LOG(LOG_NOTICE, "pUser->szName[%s] is BAD.", pUser->szName);
        if (key.empty() && QLIBCErrGet() == 0) {
            QLIB_ERR_SET(ERR_BAD_USER_NAME);
        }
        *pCode = QLIBCErrGet();
        return Item::Failed;
    }
    if (QORVUserDBCheckExists(pUserDB, key.c_str(), static_cast<int>(key.size()), nullptr, 0) == 1) {
        QLIB_LOGERR("pUser->szName[%s] is EXIST.", pUser->szName);
        QLIB_ERR_SET(ERR_USER_EXISTS);
        *pCode = ERR_USER_EXISTS;
        return Item::Failed;
    }
    st.expire[i] = kUnchanged;
    if (pUser->gid == -1) {
        pUser->gid = kDefaultGid;
    }
    // A uid or gid of root's, or one another user holds, is never given.
    if (pUser->gid == 0 || (pUser->uid != -1 && !UidIsFree(pUserDB, pUser->uid))) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        *pCode = ERR_BAD_PARAMETER;
        return Item::Failed;
    }
    bool bAllocated = false;
    if (pUser->uid == -1) {
        int uid = -1;
        if (QORVUserGetFreeUid(pUserDB, &uid) != 0) {
            QLIB_LOGERR("QORVUserGetFreeUid failed. QorvErr=[0x%04X]", QLIBCErrGet());
            *pCode = QLIBCErrGet();
            return Item::Failed;
        }
        pUser->uid = uid;
        bAllocated = true;
    }
    if (QORVUserDBSet(pUserDB, nullptr, 0, pUser) != 0 || (bAllocated && StoreCurrentUid(pUserDB, pUser->uid) != 0)) {
        *pCode = QLIBCErrGet();
        return Item::Failed;
    }
    return Item::Ok;
}

// A change or rename of an existing user. Its code in *pCode.
Item SetUpdate(SetState &st, PQORVUSERDB pUserDB, int i, int *pCode)
{
    const char *szOld = st.rgszOld[i];
    PQORVUSER pUser = st.rgpUser[i];
    auto fail = [pCode](int code) {
        QLIB_ERR_SET(code);
        *pCode = code;
        return Item::Failed;
    };
    std::string oldKey;
    if (!accounts::UpperName(szOld, QORV_USER_KEY_SIZE, &oldKey) || oldKey.empty()) {
        QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper [%s] failed.", szOld);
        QLIB_ERR_SET(ERR_BAD_USER_NAME);
        *pCode = ERR_BAD_USER_NAME;
        return Item::Stop;
    }
    PQORVUSER pStored = nullptr;
    struct Freer {
        PQORVUSER *pp;
        ~Freer() { QORVUserFree(*pp); }
    } freer{&pStored};
    if (QORVUserDBGet(pUserDB, oldKey.c_str(), &pStored) != 0) {
        QLIB_LOGERR("QORVUserDBGet failed. QorvErr=[0x%04X]", QLIBCErrGet());
        QORVUserFree(pStored);
        pStored = nullptr;
    } else {
        bool bWas = QORVUserCheckExpired(pStored->iExpireDay) == 1;
        bool bWillBe = QORVUserCheckExpired(pUser->iExpireDay) == 1;
        st.expire[i] = bWas && !bWillBe ? kEnabled : !bWas && bWillBe ? kDisabled : kUnchanged;
    }
    if (SetHomeDir(&st.rgpUser[i]) != 0) {
        *pCode = QLIBCErrGet();
        return Item::Failed;
    }
    pUser = st.rgpUser[i];
    std::string newKey;
    if (!accounts::UpperName(pUser->szName, QORV_USER_KEY_SIZE, &newKey) || newKey.empty()) {
        QLIB_LOG(LOG_NOTICE, "pUser->szName[%s] is BAD.", pUser->szName);
        return fail(ERR_BAD_USER_NAME);
    }
    bool bNewExists = QORVUserDBCheckExists(pUserDB, newKey.c_str(), static_cast<int>(newKey.size()), nullptr, 0) == 1;
    if (QLIBCUnicodeUTF8StrCaseCmp(szOld, pUser->szName) == 0) {
        if (!bNewExists) {
            QLIB_LOGERR("szOldName=[%s] is NOT EXIST.", szOld);
            return fail(ERR_NO_SUCH_USER);
        }
    } else if (bNewExists) {
        QLIB_LOGERR("pUser->szName[%s] is EXIST.", pUser->szName);
        return fail(ERR_USER_EXISTS);
    }
    if (QLIBCSzHashGetValue(st.pshRename, oldKey.c_str())) {
        QLIB_LOG(LOG_NOTICE, "Duplicated key:[%s]", oldKey.c_str());
        return fail(ERR_BAD_PARAMETER);
    }
    if (!pStored) {
        QLIB_LOGERR("szOldName=[%s] is NOT EXIST.", szOld);
        return fail(ERR_NO_SUCH_USER);
    }
    if (QLIBCSzHashSetValue(&st.pshRename, oldKey.c_str(), pUser->szName) < 0) {
        QLIB_LOGERR("HashSetValue failed.");
        *pCode = QLIBCErrGet();
        return Item::Failed;
    }
    st.inMap[i] = 1;
    if (pUser->gid == -1) {
        pUser->gid = kDefaultGid;
    }
    // Root's group, or a uid that is neither the user's own nor free, would
    // give this user another account's files.
    if (pUser->gid == 0 || (pUser->uid != -1 && pUser->uid != pStored->uid && !UidIsFree(pUserDB, pUser->uid))) {
        return fail(ERR_BAD_PARAMETER);
    }
    if (pUser->uid == -1) {
        pUser->uid = pStored->uid;
        if (pStored->uid == QORV_UID_KEPT) {
            int uid = -1;
            if (QORVUserGetFreeUid(pUserDB, &uid) != 0) {
                QLIB_LOGERR("QORVUserGetFreeUid failed. QorvErr=[0x%04X]", QLIBCErrGet());
                *pCode = QLIBCErrGet();
                return Item::Failed;
            }
            pUser->uid = uid;
        }
    }
    if (QORVUserDBSet(pUserDB, oldKey.c_str(), static_cast<int>(oldKey.size()), pUser) != 0) {
        *pCode = QLIBCErrGet();
        return Item::Failed;
    }
    return Item::Ok;
}

// The administrator guard: refuses a set that would expire every valid
// local administrator. True when the set may go on.
bool AdminGuard(const SetState &st)
{
    int nValid = QORVGroupTotalValidLocalAdmin();
    if (nValid < 1) {
        QLIB_LOGERR("QORVGroupTotalValidLocalAdmin fail[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
    }
    int nExpiring = 0;
    for (int i = 0; i < st.n; ++i) {
        const char *szOld = st.rgszOld[i];
        if (szOld && QORVGroupIsAdminGroupMemberEx(szOld, 1) == 1 && QORVUserIsExpired(szOld) == 0 &&
            QORVUserCheckExpired(st.rgpUser[i]->iExpireDay) == 1) {
            ++nExpiring;
        }
    }
    if (nExpiring >= 1 && nExpiring >= nValid) {
        QLIB_ERR_SET(ERR_LAST_ADMIN);
        return false;
    }
    return true;
}

// Removes image and remote mounts below the home folders of renamed users.
void UnmountRenamedHomes(const SetState &st)
{
    for (int i = 0; i < st.n; ++i) {
        const char *szOld = st.rgszOld[i];
        const QORVUSER *pUser = st.rgpUser[i];
        if (!szOld || strcmp(szOld, pUser->szName) == 0 || !pUser->szDir || !pUser->szDir[0]) {
            continue;
        }
        char *szReal = realpath(pUser->szDir, nullptr);
        if (!szReal) {
            continue;
        }
        int r = QORVFSHasMountPoint(szReal);
        if (r < 0) {
            QLIB_LOGERR("Fail to check QORVFSHasMountPoint(%s)[0x%04X %s:%d]", szReal, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        } else if (r == 1 && QORVFSIsoRemoteUnmount(szReal, kHomeMountTypes, 1) != 0) {
            QLIB_LOGERR("Fail to unmount iso/remote mount points of %s[0x%04X %s:%d]", szReal, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
        free(szReal);
    }
}

// The VPN package's privilege of a new or renamed user.
void VpnPrivilegeSet(const char *szOld, const char *szNew)
{
    if (!szNew || !QLIBCFileExist(QORV_VPN_PRIVILEGE_FILE)) {
        return;
    }
    char szEnable[16] = {};
    if (QLIBCFileGetKeyValue(QORV_VPN_CONF_FILE, QORV_VPN_PRIVILEGE_ENABLE_KEY, szEnable, sizeof(szEnable), 0) < 0) {
        return;
    }
    if (!szOld) {
        if (strcmp(szEnable, "no") == 0) {
            QLIBCFileSetKeyValue(QORV_VPN_PRIVILEGE_FILE, szNew, "0", nullptr);
        }
        return;
    }
    if (strcmp(szOld, szNew) == 0) {
        return;
    }
    char szValue[64] = {};
    if (QLIBCFileGetKeyValue(QORV_VPN_PRIVILEGE_FILE, szOld, szValue, sizeof(szValue), 0) > 0) {
        QLIBCFileRemoveKey(QORV_VPN_PRIVILEGE_FILE, szOld);
        QLIBCFileSetKeyValue(QORV_VPN_PRIVILEGE_FILE, szNew, szValue, nullptr);
    }
}

// Brings the share database up to date with the share configuration
// while the users it names still exist: a build after the account files
// changed would drop a renamed user from every list before the rename
// could carry it. A failure is logged; the set goes on.
void ShareDbUpToDate(const SetState &st)
{
    bool blChange = false;
    for (int i = 0; i < st.n && !blChange; ++i) {
        blChange = st.rgszOld[i] != nullptr;
    }
    if (!blChange) {
        return;
    }
    accounts::SavedError saved;
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    if (!pShareDB) {
        QLIB_LOGERR("QORVShareDBOpenDefault failed. qorverr=0x%04X", QLIBCErrGet());
    } else {
        QORVShareDBClose(pShareDB);
    }
    saved.Restore();
}

// Stores each item; an item that stops the set stops the loop. False when
// a per-item result could not be recorded (the set fails). *pblStopped
// and *pblAnyOk say how the items went.
bool StoreItems(SetState &st, PQORVUSERDB pUserDB, bool *pblStopped, bool *pblAnyOk)
{
    *pblStopped = false;
    *pblAnyOk = false;
    for (int i = 0; i < st.n && !*pblStopped; ++i) {
        int code = ERR_BAD_PARAMETER;
        Item r = Item::Failed;
        if (st.rgpUser[i]) {
            r = st.rgszOld[i] ? SetUpdate(st, pUserDB, i, &code) : SetNew(st, pUserDB, i, &code);
        }
        if (r == Item::Ok) {
            code = 0;
            st.changed[i] = 1;
            *pblAnyOk = true;
        } else {
            QLIB_LOG(LOG_NOTICE, "%s(%s) failed. [0x%04X %s:%d]", st.rgszOld[i] ? "UserSetUpdate" : "UserSetNew",
                     st.rgpUser[i] ? st.rgpUser[i]->szName : "", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                     QLIBCErrGetLine());
            *pblStopped = r == Item::Stop;
        }
        if (QLIBCMResultSetCoreError(*st.ppMResult, static_cast<uint32_t>(i), code) != 0) {
            QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetCoreError fail");
            return false;
        }
    }
    return true;
}

// A stopped set: the items stored before the stop never reach the account
// files, so the database is left stale for the next open to rebuild it
// from them, and no item counts as done.
void AbandonStoredItems(SetState &st, PQORVUSERDB pUserDB, bool blAnyOk)
{
    if (!blAnyOk) {
        return;
    }
    PQLIBBDB rgpParts[USER_DB_NPARTS];
    for (int p = 0; p < USER_DB_NPARTS; ++p) {
        rgpParts[p] = *UserDbPart(pUserDB, p);
    }
    QLIBCBdbSyncTimesClear(rgpParts, USER_DB_NPARTS);
    for (int j = 0; j < st.n; ++j) {
        QLIBCMResultSetCoreError(*st.ppMResult, static_cast<uint32_t>(j), ERR_EXEC);
    }
}

// Renamed users take their preference folders along; an item that was not
// stored, or kept its name, leaves the rename map.
void CarryRenames(SetState &st)
{
    for (int i = 0; i < st.n; ++i) {
        const char *szOld = st.rgszOld[i];
        if (!szOld || !st.rgpUser[i]) {
            continue;
        }
        std::string oldKey;
        accounts::UpperName(szOld, QORV_USER_KEY_SIZE, &oldKey);
        if (!st.changed[i]) {
            if (st.inMap[i]) {
                QLIBCSzHashRemoveKey(st.pshRename, oldKey.c_str());
            }
        } else if (strcmp(szOld, st.rgpUser[i]->szName) == 0) {
            QLIBCSzHashRemoveKey(st.pshRename, oldKey.c_str());
        } else {
            std::string from = std::string(QORV_USER_PREFERENCE_DIR) + "/" + szOld;
            std::string to = std::string(QORV_USER_PREFERENCE_DIR) + "/" + st.rgpUser[i]->szName;
            QLIBCProcExec("/bin/mv", "-f", from.c_str(), to.c_str());
        }
    }
}

// Writes the stored items into the account files and closes the database.
// A failed dump fails every item.
int DumpAndClose(SetState &st, PQORVUSERDB pUserDB)
{
    if (QORVUserDBDump(pUserDB) != 0) {
        QLIB_LOGERR("QORVUserDBDump failed. qorverr=0x%04X", QLIBCErrGet());
        int code = QLIBCErrGet();
        for (int i = 0; i < st.n; ++i) {
            QLIBCMResultSetCoreError(*st.ppMResult, static_cast<uint32_t>(i), ERR_EXEC);
        }
        QORVUserDBClose(pUserDB);
        QLIBCErrSetCode(code);
        return -1;
    }
    if (QORVUserDBClose(pUserDB) != 0) {
        QLIB_LOGERR("QORVUserDBClose failed. qorverr=0x%04X", QLIBCErrGet());
    }
    return 0;
}

// Carries the stored items into everything else that names users: share
// lists, group members, the network-backup account, the VPN privileges,
// home folders and the FTP chroot list. The set's result.
int FollowUps(SetState &st)
{
    if (QLIBCSzHashEnumKey(st.pshRename, nullptr) > 0) {
        if (QORVUserModifySmbConf(st.pshRename) != 0) {
            QLIB_LOGERR("QORVUserModifySmbConf failed. qorverr=0x%04X", QLIBCErrGet());
        }
        if (QORVUserModifyGroup(st.pshRename) != 0) {
            QLIB_LOGERR("QORVUserModifyGroup failed. qorverr=0x%04X", QLIBCErrGet());
        }
    }
    for (int i = 0; i < st.n; ++i) {
        if (!st.changed[i]) {
            continue;
        }
        const QORVUSER *pUser = st.rgpUser[i];
        NetBackupAuthUserSet(st.rgszOld[i], pUser->szName, pUser->szPasswd ? pUser->szPasswd : "");
        VpnPrivilegeSet(st.rgszOld[i], pUser->szName);
    }
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, QORV_USER_HOME_ENABLE_KEY, "yes", 0) == 1) {
        UserHomeFolderSet(QORV_USER_HOMES_ROOT, st.changed.data(), st.rgszOld, st.rgpUser, st.n);
    }
    int ret = 0;
    if (UserFtpChrootSet(st.changed.data(), st.rgszOld, st.rgpUser, st.n) == -1 &&
        QLIBCMResultSetPluginError(*st.ppMResult) != 0) {
        QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetPluginError fail");
        ret = -1;
    }
    if (!QLIBCMResultCoreSuccess(*st.ppMResult) || !QLIBCMResultPluginSuccess(*st.ppMResult)) {
        ret = -1;
    }
    return ret;
}

// The part of a set that must not interleave with another process's: the
// share database brought up to date, the databases opened, each item
// stored, the account files dumped. Runs under the locks; the set's result.
int SetLocked(SetState &st)
{
    ShareDbUpToDate(st);
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    bool blStopped = false;
    bool blAnyOk = false;
    if (!StoreItems(st, pUserDB, &blStopped, &blAnyOk)) {
        QORVUserDBClose(pUserDB);
        return -1;
    }
    if (blStopped) {
        AbandonStoredItems(st, pUserDB, blAnyOk);
        int code = QLIBCErrGet();
        QORVUserDBClose(pUserDB);
        QLIBCErrSetCode(code);
        return -1;
    }
    CarryRenames(st);
    if (!blAnyOk) {
        QORVUserDBClose(pUserDB);
        return -1;
    }
    // Closed before the share and group follow-ups, which check their
    // lists against the user database.
    if (DumpAndClose(st, pUserDB) != 0) {
        return -1;
    }
    return FollowUps(st);
}

// A set with at least one item: the per-item results, the pre hooks, the
// locked part, then the follow-ups and post hooks whatever it answered.
int SetItems(SetState &st)
{
    PQLIBMRESULT pMResult = QLIBCMResultInit(*st.ppMResult, static_cast<uint32_t>(st.n), ERR_EXEC);
    if (!pMResult) {
        return -1;
    }
    *st.ppMResult = pMResult;
    st.pshRename = QLIBCSzHashAlloc(512);
    st.changed.assign(static_cast<size_t>(st.n), 0);
    st.inMap.assign(static_cast<size_t>(st.n), 0);
    st.expire.assign(static_cast<size_t>(st.n), nullptr);
    st.pCtx = static_cast<USER_SET_PLUGIN_DATA *>(calloc(1, sizeof(USER_SET_PLUGIN_DATA)));
    if (!st.pshRename || !st.pCtx) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int32_t *rgCore = QLIBCMResultCoreErrorsGet(pMResult);
    if (!rgCore) {
        QLIB_LOGERR("QLIBCMResultCoreErrorsGet fail");
        return -1;
    }
    USER_SET_PLUGIN_DATA *pCtx = st.pCtx;
    pCtx->nItems = st.n;
    pCtx->rgCoreError = rgCore;
    pCtx->rgszExpireState = st.expire.data();
    pCtx->rgszOldName = st.rgszOld;
    pCtx->rgpUser = st.rgpUser;
    for (int i = 0; i < st.n; ++i) {
        if (!st.rgpUser[i] || !st.rgpUser[i]->szName || !st.rgpUser[i]->szName[0]) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    if (QORVPluginInit("user", "user_set", &pCtx->stPluginCommonData) != 0) {
        QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (UserSetPluginArgSet(QORV_PLUGIN_PRE, pCtx) != 0) {
        QLIB_LOGERR("Fail to execute user plugin (PRE)");
    }

    int ret = -1;
    if (AdminGuard(st)) {
        UnmountRenamedHomes(st);
        if (QLIBCFileLock(kSetLocks | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
            QLIB_ERR_SET(ERR_LOCK);
        } else {
            ret = SetLocked(st);
            if (QLIBCFileUnlock(kSetLocks) != 0) {
                QLIB_ERR_SET(ERR_UNLOCK);
                ret = -1;
            }
        }
    }

    accounts::SavedError saved;
    pCtx->nResult = ret;
    if (UserSetPluginArgSet(QORV_PLUGIN_POST, pCtx) != 0) {
        QLIB_LOGERR("Fail to execute user plugin (POST)");
    }
    if (QORVPluginExit(&pCtx->stPluginCommonData) != 0) {
        QLIB_LOGERR("Fail to do plugin exit[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    saved.Restore();
    return ret;
}

} // namespace

int QORVUserSet(const char *const *rgszOldName, PQORVUSER const *rgpUser, int nItems, PQLIBMRESULT *ppMResult)
{
    int ret = -1;
    if (!rgszOldName || !rgpUser || nItems < 0 || !ppMResult || !*ppMResult) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
    } else if (nItems == 0) {
        ret = 0;
    } else {
        // The records are worked on as copies, which may move; the caller's
        // records get the ids that were stored.
        std::vector<PQORVUSER> work(static_cast<size_t>(nItems), nullptr);
        bool bCopied = true;
        for (int i = 0; i < nItems && bCopied; ++i) {
            const QORVUSER *p = rgpUser[i];
            if (!p || !p->szName || !p->szName[0]) {
                continue; // refused with the arguments
            }
            bCopied = QORVUserAlloc(&work[i], p->szName, p->szPasswd, p->uid, p->gid, p->szGecos, p->szDir, p->szShell,
                                    p->iExpireDay, p->iChangeLocked, p->szMail) == 0;
            if (bCopied) {
                work[i]->iPrivilege = p->iPrivilege;
            }
        }
        if (!bCopied) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        } else {
            SetState st;
            st.rgszOld = rgszOldName;
            st.rgpUser = work.data();
            st.n = nItems;
            st.ppMResult = ppMResult;
            ret = SetItems(st);
            for (int i = 0; i < nItems; ++i) {
                if (rgpUser[i] && work[i]) {
                    rgpUser[i]->uid = work[i]->uid;
                    rgpUser[i]->gid = work[i]->gid;
                }
            }
        }
        accounts::SavedError saved;
        for (PQORVUSER p : work) {
            QORVUserFree(p);
        }
        saved.Restore();
    }
    // The hardware daemon and the radius server hear of every set, also of
    // one that was refused.
    accounts::SavedError saved;
    QORVDazevSignalSend(QORV_USER_SET_DAZEV_SIGNAL);
    if (QLIBCFileExist(QORV_VPN_RADIUS_SCRIPT)) {
        QLIBCProcSystem(QORV_VPN_RADIUS_SCRIPT " reload > /dev/null 2>&1");
    }
    saved.Restore();
    return ret;
}
