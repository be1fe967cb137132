// Users: the user record and the user database, six key/value files under
// "/tmp" that cache what the account files say of every local user
// ("/etc/passwd", "/etc/shadow", "/etc/qorvuser.conf", the Samba password
// file, "/etc/qorvappprivilege.conf") plus a name record for each domain and
// directory user.
//
// The database is rebuilt from the account files whenever it is missing,
// small or older than they are, and written back to them whole after every
// change (the dump). Nothing here takes a lock: readers hold
// "/tmp/lock/lock_pw" shared around open, reads and close, writers hold it
// exclusively around open, changes, dump and close. Berkeley DB writes a
// handle's changes when it is closed.
#pragma once

#include <pwd.h>
#include <shadow.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qlib_bdb.h"
#include "qlib_mresult.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_plugin.h"

struct QORVGROUPDB;

// A user record: one heap block, this header followed by its six strings
// (name, password, description, home folder, shell, mail) with their NULs.
// A string given as none points at a NUL inside the block.
struct QORVUSER {
    char *szName;   // stored case; "DOMAIN\user" or "user@realm" for other kinds
    char *szPasswd; // read: the shadow hash; to store: that hash, or a new plain text
    int32_t uid;    // -1 for domain and directory users of the database
    int32_t gid;
    char *szGecos; // description
    char *szDir;   // home folder
    char *szShell;
    int32_t iExpireDay;    // days since 1970-01-01 (UTC), -1: never
    int32_t iChangeLocked; // 1: the user may not change the password
    char *szMail;
    int32_t iType;      // kind of the name: QORV_ACCOUNT_*
    int32_t iPrivilege; // old privilege bits of the misc record
    uint32_t cbAlloc;   // size of the block
};
typedef QORVUSER *PQORVUSER;

// Account kinds, bits of the enumeration masks.
enum : int {
    QORV_ACCOUNT_NONE = 0,
    QORV_ACCOUNT_LOCAL = 1,
    QORV_ACCOUNT_DOMAIN = 2,    // a name with a backslash
    QORV_ACCOUNT_DIRECTORY = 8, // a name with '@' and no backslash
};

// The handle of the user database: its six parts.
struct QORVUSERDB {
    PQLIBBDB pPWDName;         // passwd lines by upper-cased name
    PQLIBBDB pPWDUID;          // "%016u" uid -> upper-cased name (duplicates), "#CURRENT_UID"
    PQLIBBDB pPWDSMB;          // Samba password lines
    PQLIBBDB pPWDQorvser;      // misc lines "name:privilege:mail"
    PQLIBBDB pPWDShadow;       // shadow lines
    PQLIBBDB pPWDAppPrivilege; // stored application privilege lists
};
typedef QORVUSERDB *PQORVUSERDB;

// The live database: the prefix, each part's file being the prefix and its
// suffix. A rebuild builds under "<tmp prefix>.<pid>" and renames the parts.
#define QORV_USER_DB_PREFIX "/tmp/.db.user"
#define QORV_USER_DB_TMP_PREFIX "/tmp/.db.user.tmp"
#define QORV_USER_DB_SUFFIX_NAME ".name.2668"
#define QORV_USER_DB_SUFFIX_MISC ".misc.2668"
#define QORV_USER_DB_SUFFIX_SHADOW ".shadow.2668"
#define QORV_USER_DB_SUFFIX_SMB ".smb.2668"
#define QORV_USER_DB_SUFFIX_UID ".uid.2668"
#define QORV_USER_DB_SUFFIX_APPPRIV ".appprivilege.2668"

// Key of the last uid handed out (12 bytes, no NUL; 4-byte value).
#define QORV_USER_CURRENT_UID_KEY "#CURRENT_UID"
#define QORV_USER_CURRENT_UID_KEY_LEN 12

// The account files.
#define QORV_PASSWD_FILE "/etc/passwd"
#define QORV_SHADOW_FILE "/etc/shadow"
#define QORV_USER_CONF_FILE "/etc/qorvuser.conf"
#define QORV_SMBPASSWD_FILE "/usr/qorv/etc/private/smbpasswd"
#define QORV_APPPRIV_FILE "/etc/qorvappprivilege.conf"
#define QORV_DOMAIN_USER_FILE "/usr/qorv/etc/private/domain_user"
#define QORV_LDAP_USER_FILE "/usr/qorv/etc/private/ldap_user"
// What the dump writes before renaming over the account files.
#define QORV_PASSWD_TMP_FILE "/etc/passwd.tmp"
#define QORV_SHADOW_TMP_FILE "/etc/shadow.tmp"
#define QORV_USER_CONF_TMP_FILE "/etc/qorvuser.conf.tmp"
#define QORV_SMBPASSWD_TMP_FILE "/usr/qorv/etc/private/smbpasswd.tmp"
#define QORV_APPPRIV_TMP_FILE "/etc/qorvappprivilege.tmp"

// The uid index line of "/etc/qorvuser.conf" and its marker.
#define QORV_USER_UID_INDEX_MARKER "_@UID__INDEX@_"
#define QORV_USER_UID_INDEX_FORMAT "#$%s$%d$\n"
#define QORV_USER_CONF_COMMENT "# record user misc, format \"user_name:user_privilege:user_mail\"\n"

// Local uids handed out, and the fixed accounts.
enum : int {
    QORV_UID_FIRST = 1024, // "admin"
    QORV_UID_GUEST = 1025,
    QORV_UID_LAST = 5120,
    QORV_UID_KEPT = 1022, // the one account below 1024 that is listed and may be deleted
};

// Sizes of the fixed buffers of the stored forms.
enum : int {
    QORV_USER_KEY_SIZE = 492,    // an upper-cased name with its NUL
    QORV_USER_LINE_SIZE = 16384, // a stored line with its NUL
    QORV_USER_HASH_HEX_SIZE = 33,
    QORV_USER_NAME_MAX_CHARS = 64,
};

// Error codes of the user layer.
enum : int {
    ERR_BAD_USER_NAME = 0x1A00,  // invalid or empty user name
    ERR_USER_EXISTS = 0x1C00,    // the user exists already
    ERR_NO_SUCH_USER = 0x1D00,   // no such user
    ERR_NO_FREE_UID = 0x1F00,    // every uid 1024..5120 is taken
    ERR_SYSTEM_ACCOUNT = 0xB800, // a system account: not deleted, not renamed
    ERR_ENUM_CURSOR = 0x9900,    // an enumeration's walk failed
};

// ---- The user record ----

// Fills *ppUser (allocating it when none, growing it when too small) with
// the given fields; iType from the name, iPrivilege 0. 0, or -1 (0x0D00 for
// no name or a string that lies inside the block being refilled; 0x0200).
int QORVUserAlloc(PQORVUSER *ppUser, const char *szName, const char *szPasswd, int uid, int gid, const char *szGecos,
                  const char *szDir, const char *szShell, int iExpireDay, int iChangeLocked, const char *szMail);
void QORVUserFree(PQORVUSER pUser);
// QORV_ACCOUNT_* of a name (0 for none).
int AccountTypeOfName(const char *szName);

// ---- Opening and closing ----

// Opens the live database, rebuilding it when it is missing or stale. The
// handle, or null.
PQORVUSERDB QORVUserDBOpen();
// Opens the six parts at a prefix, creating and building missing ones
// (never at the live prefix). 1 when built, 0 when all existed, -1; on
// success the handle in *ppUserDB is closed and replaced.
int QORVUserDBOpenFile(PQORVUSERDB *ppUserDB, const char *szPrefix);
// Closes every open part (the changes are written now) and frees the
// handle; null is allowed. 0, or -1 when a part failed to close.
int QORVUserDBClose(PQORVUSERDB pUserDB);

// ---- One user ----

// 1 when the upper-cased name szKey (cbKeyLen bytes) has a name record, its
// stored name copied into szName when given; else 0 (0x1D00 absent, 0x4000
// a line without ':', no code for a name that does not fit).
int QORVUserDBCheckExists(PQORVUSERDB pUserDB, const char *szKey, int cbKeyLen, char *szName, int cbName);
// Reads the user of the upper-cased name szKey into *ppUser. 0 or -1.
int QORVUserDBGet(PQORVUSERDB pUserDB, const char *szKey, PQORVUSER *ppUser);
// Stores a local user: new (szOldKey null) or changed (szOldKey its current
// upper-cased name). Every record is made before anything is deleted, and a
// failed write puts the old records back. 0 or -1.
int QORVUserDBSet(PQORVUSERDB pUserDB, const char *szOldKey, int cbOldKeyLen, PQORVUSER pUser);
// Removes a local user's records. 0, or -1 (0xB800 for a system account).
int QORVUserDBDelete(PQORVUSERDB pUserDB, const char *szKey);
// The next free local uid from "#CURRENT_UID" on. 0, or -1 (0x1F00 none
// free, 0xB200 a lookup that failed for another reason than absence).
int QORVUserGetFreeUid(PQORVUSERDB pUserDB, int *pUid);

// ---- Stored lines ----

// Writes the passwd line of pUser into the growing buffer *ppBuf of *pcbBuf
// bytes. The line's length with its NUL, or -1.
int QORVUserDBPack(PQORVUSER pUser, char **ppBuf, int *pcbBuf);
// Splits a passwd (7 fields) or shadow (9 fields) line into one heap block
// of the standard record and its strings, grown like the pack buffer. 0, or
// -1 (0x4000 wrong form, 0x1A00 empty name).
int QORVUserDBUnpackPasswd(const char *szLine, struct passwd **ppPasswd, int *pcbPasswd);
int QORVUserDBUnpackShadow(const char *szLine, struct spwd **ppShadow, int *pcbShadow);

// ---- Names and passwords ----

// 1 when the name may be a local user's name, else 0.
int QORVUserNameIsValid(const char *szName);
// 1 when the text holds an md5-crypt hash ("$1$" and more than 12 characters from there).
int QORVUserIsPasswdMD5Encrypt(const char *szPasswd);
// The md5-crypt hash of szPlain: under a new random salt for an empty
// szSalt, under an existing hash's salt, or "$1$" and szSalt. The text stays
// valid until the next hash is made; null on failure.
const char *SzSDKIWrapMD5Encrypt(const char *szPlain, const char *szSalt);
// The salt character of the low six bits of |n|: "0-9A-Za-z./".
char USERISaltChar(int n);
// The LM and NT hashes of a password as 32 upper-case hex digits into
// szHex (33 bytes). A hash that cannot be made is 32 'X', Samba's "no
// hash". 0, or -1 with that text.
int UserDBLMHashHexGet(const char *szPasswd, char *szHex);
int UserDBNTHashHexGet(const char *szPasswd, char *szHex);

// 1 when the model has the guest account ("guestsupport" is not "no"),
// read once per process; the reset makes the next call read again.
int QORVUserGuestSupport();
void QORVUserGuestSupportReset();

// The user of a uid into *ppUser (refilled like QORVUserAlloc): a local
// user of the database, else the name service's account with its shadow
// facts. 0, or -1 (0x0D00 no ppUser, 0x1D00 no such user, 0x2A00 a failed
// name-service lookup, 0x0200 no memory or an entry too large).
int QORVUserGetByUID(uid_t uid, PQORVUSER *ppUser);
// The local user of a uid in the database, under the user-database lock.
// 0, or -1 (0x1D00 no uid record or one naming a domain or directory user,
// 0x0400, 0x0900, 0x0500).
int UserGetByUIDFromDB(uid_t uid, PQORVUSER *ppUser);

// ---- Build, rebuild and dump ----

// Checks the live database behind *ppUserDB; rebuilds it when stale and
// reopens it when it was rebuilt (here or by another process). 1 when the
// handle was replaced, 0 when current, -1.
int QORVUserDBCheckAndRebuild(PQORVUSERDB *ppUserDB);
// Builds a new database under the temporary prefix and moves it into
// place. 0 or -1.
int QORVUserDBRebuild();
// Fills an open handle from the account files. 0 or -1.
int QORVUserDBBuild(PQORVUSERDB pUserDB);
// Loads the lines of a file into a part under their upper-cased names. 0 or -1.
int UserDBGetLineBuild(PQLIBBDB pDb, const char *szFile, const char *szDelim);
// Adds the users of the domain and directory lists to the name part (when
// the system is a domain member with SMB on / bound to a directory). 0 or -1.
int UserDBDomainBuild(PQLIBBDB pNameDb);
int UserDBLDAPBuild(PQLIBBDB pNameDb);
// Records the account files' modification times in their parts. 0 or -1.
int UserDbConfSyncTimeSet(PQORVUSERDB pUserDB);
// Writes the account files from the database. 0 or -1; after a failure
// the account files are as they were and the next open rebuilds.
int QORVUserDBDump(PQORVUSERDB pUserDB);
// Commit or discard the dump's temporary files. 0 or -1.
int USERIRenameTmpFiles();
int USERIRemoveTmpFiles();

// ---- Lookups and enumeration ----
//
// The readers below take "/tmp/lock/lock_pw" shared (5 seconds) around
// their database work; the name-service lookups take no lock.

// Mask bit of QORVUserEnum besides the kinds: the domain users named in the
// write lists of the shares.
enum : int { QORV_USER_ENUM_SHARE_DOMAIN = 4 };

// One node of the local-user list; the list is freed with
// QORVLocalUserInfoFree.
struct QORVLOCALUSERINFO {
    int32_t uid;
    int32_t gid;
    char *szName; // the name in its stored case, owned by the node
    QORVLOCALUSERINFO *pNext;
};
typedef QORVLOCALUSERINFO *PQORVLOCALUSERINFO;

// The user of a name into *ppUser (refilled like QORVUserAlloc): a local
// name from the database, a domain or directory name through the name
// service. 0, or -1 (0x1D00 no such user, 0x2A00 a failed lookup).
int QORVUserGet(const char *szUserName, PQORVUSER *ppUser);
int UserGetFromDB(const char *szName, PQORVUSER *ppUser);
int UserGetFromNss(const char *szName, PQORVUSER *ppUser);
// The uid and gid of a name (either output may be null, not both). 0, or
// -1 also for a user whose uid or gid is -1.
int QORVUserGetUGID(const char *szName, int *pUid, int *pGid);
// 1 when the user's account has expired, 0 when not, -1 when the user is
// not found.
int QORVUserIsExpired(const char *szName);
// 1 when the expiry day (days since 1970-01-01) is over in local time (the
// zone of "/etc/TZ"), else 0; a negative day never expires. Sets "TZ" in
// the environment from "/etc/TZ".
int QORVUserCheckExpired(int iExpireDay);
// Adds the names of the users of the kinds in iMask (bits 1, 2, 8) to the
// caller's list, hidden accounts left out, after those of bit 4
// (QORVUserPushDUserUsed). The number added, or -1.
int QORVUserEnum(PQLIBSZLIST *ppList, int iMask);
// Adds the domain users named in the shares' write lists, each once: named
// directly, as members of a named group, or every domain user of the
// database when a named group is a domain's "domain users". The number
// added, or -1 (0x0900 share database, 0x0200).
int QORVUserPushDUserUsed(PQLIBSZLIST *ppList);
// Adds a domain name ("DOMAIN\user") not in *ppSeen to the list and the
// hash. 1 added, 0 not a domain name or seen before, -1.
int DomainUserPush(const char *szName, PQLIBSZLIST *ppList, PQLIBSZHASH *ppSeen);
// The number of users QORVUserEnum lists for the mask (bits 1, 2, 8), or -1.
int QORVUserTotalNum(int iMask);
// "maxaccounts" of the model less the local users listed (0 when the key
// is absent or empty), or -1.
int QORVUserRemainingNum();
// The local users with their ids, hidden accounts left out, in database key
// order. The number of nodes, or -1 with *ppList null.
int QORVLocalUserInfoEnum(PQORVLOCALUSERINFO *ppList);
void QORVLocalUserInfoFree(PQORVLOCALUSERINFO *ppList);
// The valid-user list of names (users, and groups as "@name"): those that
// exist, in input order, each once, spelled as stored, joined by ',' into
// the growing buffer *ppOut of *pcbOut bytes (free()). "nobody" is left
// out, and domain names unless the system is a domain member with SMB on.
// 0, or -1.
// ...of a null-terminated array, with the user database opened here and no
// group database (a group name fails with 0x4000):
int QORVUserGetValidUserList(const char *const *apszNames, char **ppOut, size_t *pcbOut);
// ...of a comma-separated text, with the caller's open databases:
int QORVUserGetValidUserList2(const char *szNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                              PQORVUSERDB pUserDB);
int USERIGetValidUserList(const char *const *apszNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                          PQORVUSERDB pUserDB);
// What a valid-user list depends on besides its names and the databases:
// whether domain names count (a domain member whose SMB service runs) and
// whether the domain records of each database are stale (then a domain name
// is kept as written). A run that reduces many lists takes them once.
struct QORVVALIDLISTFACTS {
    int blDomainOn;
    int blUserDomainStale;
    int blGroupDomainStale;
};
typedef QORVVALIDLISTFACTS *PQORVVALIDLISTFACTS;
// The facts as they stand now, for the open databases given (the group
// database may be null). 0, or -1 (0x0D00 without pFacts).
int QORVUserValidListFactsGet(PQORVUSERDB pUserDB, QORVGROUPDB *pGroupDB, PQORVVALIDLISTFACTS pFacts);
// QORVUserGetValidUserList2 with facts the caller took for its run (null:
// taken here, as QORVUserGetValidUserList2 does).
int QORVUserGetValidUserListWithFacts(const char *szNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                                      PQORVUSERDB pUserDB, const QORVVALIDLISTFACTS *pFacts);
// The passwd facts of a name through the name service: the outputs given
// (a text with its buffer and size), the change-locked flag and the expiry
// day from the shadow entry (0 and 100000 without one). 1 found, or -1
// (0x1D00 not found, 0x2A00 a failed lookup).
int QORVUserInfoGetFromNssByName(const char *szName, int *pUid, int *pGid, char *szGecos, size_t cbGecos, char *szDir,
                                 size_t cbDir, char *szShell, size_t cbShell, int *pChangeLocked, int *pExpireDay);
// The same by uid, the name among the outputs. 1 found, 0 no such uid, -1.
int QORVUserInfoGetFromNssByUid(uid_t uid, char *szName, size_t cbName, int *pGid, char *szGecos, size_t cbGecos,
                                char *szDir, size_t cbDir, char *szShell, size_t cbShell, int *pChangeLocked,
                                int *pExpireDay);
// The shadow entry of a name through the name service: the password field
// and the numbers asked for. 1 found, 0 no entry, -1 (0x2A00).
int UserInfoGetShadowFromNss(const char *szName, char *szPasswd, size_t cbPasswd, long *pLastChange, long *pMin,
                             long *pMax, long *pWarn, long *pInactive, long *pExpireDay);
// The LM and NT fields of a user's Samba password line into two buffers of
// exactly 33 bytes. 0, or -1 (0x1D00 no such user, 0x4000 a bad line).
int QORVUserSmbHashGet(const char *szName, char *szLM, size_t cbLM, char *szNT, size_t cbNT);

// ---- Setting users ----
//
// The one writer of local users: creates and changes (renames included)
// several users in one call and carries each change into everything that
// names users. The "user_set" hooks run around it; the password, group and
// share-configuration locks are held exclusively over the database work
// and its follow-ups.

// Home folders of users, their switch in "/etc/qorvinfo.conf", and the
// per-user preference folders.
#define QORV_USER_HOMES_ROOT "/var/services/homes"
#define QORV_USER_HOME_ENABLE_KEY "userHomeEnable"
#define QORV_USER_PREFERENCE_DIR "/usr/qorv/etc/preference"
// The VPN package's per-user privilege file (name=value lines), its switch
// and the radius script reloaded after every set.
#define QORV_VPN_PRIVILEGE_FILE "/usr/qorv/etc/packages/TunnelDen/privilege"
#define QORV_VPN_CONF_FILE "/usr/qorv/etc/packages/TunnelDen/qorvvpn.conf"
#define QORV_VPN_PRIVILEGE_ENABLE_KEY "privilege_enable"
#define QORV_VPN_RADIUS_SCRIPT "/var/packages/TunnelDen/target/scripts/radiusd.sh"
// What the hardware daemon is told after every set.
enum : int { QORV_USER_SET_DAZEV_SIGNAL = 47 };

// Error code of a set that would leave no valid local administrator.
enum : int { ERR_LAST_ADMIN = 0xDC00 };

// The context of the "user_set" hooks: one zeroed heap record.
struct USER_SET_PLUGIN_DATA {
    PLUGIN_COMMON_DATA stPluginCommonData;
    int32_t nResult; // the set's result, 0 before it ends
    int32_t nItems;
    int32_t *rgCoreError;           // the multi-result record's item codes
    const char **rgszExpireState;   // "enabled", "disabled", "unchanged" or null per item
    const char *const *rgszOldName; // null entries for new users
    PQORVUSER const *rgpUser;
};

// Creates (old name null) or changes each user of the arrays, item i of
// both belonging together. The multi-result record *ppMResult (allocated
// by the caller, possibly moved here) gets each item's code: 0, or the
// error that stopped it (0x2A00 not done). A uid must be -1 (a free one for
// a new user, the stored one for a change; a stored 1022 is renewed), the
// stored uid or a free uid of 1024..5120; gid -1 means 100, gid 0 is
// refused. The records' uid and gid are set to what was stored. 0 when
// every item succeeded and the FTP chroot list could follow, 0 for no
// items; else -1 (0x0D00, 0x0200, 0x0400, 0x0500, 0x0900, 0xDC00 the set
// would expire the last valid local administrators).
int QORVUserSet(const char *const *rgszOldName, PQORVUSER const *rgpUser, int nItems, PQLIBMRESULT *ppMResult);
// The same for one item.
int QORVUserSetOne(const char *szOldName, PQORVUSER pUser, PQLIBMRESULT *ppMResult);

// Follow-ups of renames, given the map from each upper-cased old name to
// the new name ("" drops the user). The callers hold the password, group
// and share-configuration locks.
// The invalid, write and read lists of every share, and the share
// configuration dumped when a share was handled. 0 or -1.
int QORVUserModifySmbConf(PQLIBSZHASH pshRename);
// The members of every group enumerations list, and the group files
// dumped when a group changed. 0 or -1.
int QORVUserModifyGroup(PQLIBSZHASH pshRename);
// One comma-separated list with its users renamed ("@" group items never
// match): 1 and a heap text (free()) in *pszOut of *pcbOut bytes, grown as
// needed; 0 and *pszOut = szList when nothing changed; -1.
int QORVUserModifyListConfig(const char *szList, char **pszOut, size_t *pcbOut, PQLIBSZHASH pshRename);

// The steps of a set, in the order they run.
// Sets the hook variables of every item and runs the hooks (4 pre, 5
// post). The run's result, or -1 (nothing run) for a context without an
// initialised handle or a bad item.
int UserSetPluginArgSet(int nAction, USER_SET_PLUGIN_DATA *pCtx);
// Keeps the network-backup account of a reserved user name in step: add,
// remove or rename by which of the two names is reserved. Failures are
// logged only.
void NetBackupAuthUserSet(const char *szOldName, const char *szNewName, const char *szPasswd);
// Moves the home folders of renamed users and creates those of new users
// below szRoot, for the items whose changed flag is set.
void UserHomeFolderSet(const char *szRoot, const char *rgChanged, const char *const *rgszOldName,
                       PQORVUSER const *rgpUser, int nItems);
// Renames the renamed users in the FTP chroot list. 0 or -1.
int UserFtpChrootSet(const char *rgChanged, const char *const *rgszOldName, PQORVUSER const *rgpUser, int nItems);
