// Groups: the group record and the group database, three key/value files
// under "/tmp" that cache "/etc/group", "/etc/group_desc" and the domain and
// directory group lists.
//
// The database is rebuilt from those files whenever it is missing, small or
// older than they are, and "/etc/group" and "/etc/group_desc" are written
// back from it whole after every change (the dump). Nothing here takes a
// lock: readers hold "/tmp/lock/lock_pw" and "/tmp/lock/lock_gr" shared
// around open, reads and close, writers hold them exclusively around open,
// changes, dump and close.
#pragma once

#include <grp.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#include "qlib_bdb.h"
#include "qlib_szhash.h"
#include "qorv_plugin.h"
#include "qorv_user.h"

// A group record: one heap block, this header followed by the member
// pointer array (ended by null), the name and the member names, each with
// its NUL. "nobody" and empty names are never members.
struct QORVGROUP {
    char *szName;      // the name in its stored case
    gid_t gid;         // (gid_t)-1 for domain and directory groups
    char **rgszMember; // member names, null-terminated
    int iType;         // QORV_ACCOUNT_* of the name
    size_t cbAlloc;    // size of the block
};
typedef QORVGROUP *PQORVGROUP;

// The handle of the group database: its three parts.
struct QORVGROUPDB {
    PQLIBBDB pGRPName; // group lines by upper-cased name
    PQLIBBDB pGRPGID;  // "%016u" gid -> upper-cased name (duplicates), "#CURRENT_GID"
    PQLIBBDB pGRPDesc; // "/etc/group_desc" lines by upper-cased name
};
typedef QORVGROUPDB *PQORVGROUPDB;

// The live database and the prefix a rebuild builds under ("<tmp>.<pid>").
#define QORV_GROUP_DB_PREFIX "/tmp/.db.group"
#define QORV_GROUP_DB_TMP_PREFIX "/tmp/.db.group.tmp"
#define QORV_GROUP_DB_SUFFIX_NAME ".name.2668"
#define QORV_GROUP_DB_SUFFIX_GID ".id.2668"
#define QORV_GROUP_DB_SUFFIX_DESC ".desc.2668"

// Key of the last gid handed out (12 bytes, no NUL; 4-byte value).
#define QORV_GROUP_CURRENT_GID_KEY "#CURRENT_GID"
#define QORV_GROUP_CURRENT_GID_KEY_LEN 12

// The group files, and what the dump writes before renaming over them.
#define QORV_GROUP_FILE "/etc/group"
#define QORV_GROUP_DESC_FILE "/etc/group_desc"
#define QORV_GROUP_TMP_FILE "/etc/group_tmp"
#define QORV_GROUP_DESC_TMP_FILE "/etc/group_desc.tmp"
#define QORV_DOMAIN_GROUP_FILE "/usr/qorv/etc/private/domain_group"
#define QORV_LDAP_GROUP_FILE "/usr/qorv/etc/private/ldap_group"

// The gid index line of "/etc/group" and its marker.
#define QORV_GROUP_GID_INDEX_MARKER "_@GID__INDEX@_"
#define QORV_GROUP_GID_INDEX_FORMAT "#$%s$%d$\n"

// Local gids handed out; the system groups below them.
enum : unsigned {
    QORV_GID_FIRST = 65536,
    QORV_GID_LAST = 95536,
    QORV_GID_ADMINISTRATORS = 101,
    QORV_GID_KEPT = 102, // the one group below 65536 that is listed and may be deleted
};

// Sizes of the fixed buffers of the stored forms.
enum : int {
    QORV_GROUP_KEY_SIZE = 129, // an upper-cased name with its NUL
    QORV_GROUP_NAME_MAX_CHARS = 15,
};

// Error codes of the group layer.
enum : int {
    ERR_BAD_GROUP_NAME = 0x1600, // empty or invalid group name
    ERR_GROUP_EXISTS = 0x1700,   // the group exists already
    ERR_NO_SUCH_GROUP = 0x1800,  // no such group, or the walk failed
    ERR_NO_FREE_GID = 0x1900,    // every gid 65536..95536 is taken
    ERR_SYSTEM_GROUP = 0xB700,   // a system group: not deleted, not renamed
};

// ---- The group record ----

// Fills *ppGroup (allocating it when none, growing it when too small) with
// the name, the gid and the members of the null-terminated array, "nobody"
// and empty names left out. 0, or -1 (0x0D00 for a missing argument or a
// text inside the block being refilled; 0x0200).
int QORVGroupAlloc2(PQORVGROUP *ppGroup, const char *szName, gid_t gid, const char *const *rgszMember);
void QORVGroupFree(PQORVGROUP pGroup);
// Parses a stored line "name:password:gid:members" into *ppGroup (refilled
// like QORVGroupAlloc2). 0, or -1 (0x4000 not four fields or a bad gid,
// 0x1600 empty name).
int QORVGroupDBUnpack(const char *szLine, PQORVGROUP *ppGroup);
// A new record of a stored line, or null.
PQORVGROUP QORVGroupAllocFromLine(const char *szLine);
// Points a system group structure at the record's fields (password "x";
// the member array is the record's, not copied). 0 or -1.
int QORVGroupToUnixGroup(PQORVGROUP pGroup, struct group *pGrp);
// Writes the "/etc/group" line of a group into the growing buffer *ppBuf of
// *pcbBuf bytes, its members reduced to existing accounts in their stored
// case. The line's length with its NUL, or -1.
int QORVGroupDBPackFromUnix(const struct group *pGrp, char **ppBuf, size_t *pcbBuf);
// 1 when the name may be a local group's name, else 0.
int QORVGroupNameIsValid(const char *szName);

// ---- Opening and closing ----

// Opens the live database, rebuilding it when it is missing or stale. The
// handle, or null.
PQORVGROUPDB QORVGroupDBOpen();
// Opens the three parts at a prefix, creating and building missing ones
// (never at the live prefix). 1 when built, 0 when all existed, -1; on
// success the handle in *ppGroupDB is closed and replaced.
int QORVGroupDBOpenFile(PQORVGROUPDB *ppGroupDB, const char *szPrefix);
// Closes every open part (the changes are written now) and frees the
// handle; null is allowed. 0, or -1 when a part failed to close.
int QORVGroupDBClose(PQORVGROUPDB pGroupDB);

// ---- One group ----

// 1 when the upper-cased name szKey (cbKeyLen bytes) has a name record, its
// stored name copied into szName when given; else 0 (0x1800 absent, 0x4000
// a line without ':', no code for a name that does not fit).
int QORVGroupDBCheckExists(PQORVGROUPDB pGroupDB, const char *szKey, int cbKeyLen, char *szName, int cbName);
// The next group of the walk over the name part into *ppGroup: kinds in
// iMask only, system groups only with blIncludeSystem. 0, or -1 (0xB500 at
// the end, 0x1800 a failed walk).
int QORVGroupDBGetByCursor(PQORVGROUPDB pGroupDB, PQORVGROUP *ppGroup, int iMask, int blIncludeSystem);
// Stores a local group: new (szOldKey null) or changed (szOldKey its current
// upper-cased name). A failed write puts the old records back. 0 or -1.
int QORVGroupDBSet(PQORVGROUPDB pGroupDB, const char *szOldKey, int cbOldKeyLen, PQORVGROUP pGroup);
// Removes a local group's records. 0, or -1 (0xB700 for a system group).
int QORVGroupDBDelete(PQORVGROUPDB pGroupDB, const char *szKey, int cbKeyLen);
// The next free local gid from "#CURRENT_GID" on. 0, or -1 (0x1900 none
// free, 0xB200 a read that failed for another reason than absence).
int QORVGroupGetFreeGid(PQORVGROUPDB pGroupDB, gid_t *pGid);

// ---- Build, rebuild and dump ----

// Fills an open handle of new parts from the group files. 0 or -1.
int QORVGroupDBBuild(PQORVGROUPDB pGroupDB);
// Checks the live database behind *ppGroupDB; rebuilds it when stale and
// reopens it when it was rebuilt (here or by another process). 1 when the
// handle was replaced, 0 when current, -1.
int QORVGroupDBCheckAndRebuild(PQORVGROUPDB *ppGroupDB);
// Builds a new database under the temporary prefix and moves it into
// place. 0 or -1.
int QORVGroupDBRebuild();
// Records the modification times of "/etc/group" (name and gid parts) and
// "/etc/group_desc" (description part), read from the open streams when
// given, else from the files. 0 or -1.
int GroupDbConfSyncTimeSet(PQORVGROUPDB pGroupDB, FILE *fpGroup, FILE *fpDesc);
// Adds the groups of the domain and directory lists to the name part (when
// the system is a domain member with SMB on / bound to a directory). 0 or -1.
int GroupDBDomainBuild(PQLIBBDB pNameDb);
int GroupDBLDAPBuild(PQLIBBDB pNameDb);
// Writes "/etc/group" and "/etc/group_desc" from the database. 0 or -1;
// after a failure the files are as they were and the next open rebuilds.
int QORVGroupDBDump(PQORVGROUPDB pGroupDB);
// Commit or discard the dump's temporary files. 0 or -1.
int GROUPIRenameTempFiles();
int GROUPIRemoveTempFiles();

// ---- Lookups ----

// The group of that name into *ppGroup (allocated or refilled as by
// QORVGroupAlloc2; free with QORVGroupFree): a local one from the database
// under the password and group locks held shared, a domain or directory
// one through the name service. 0, or -1 (0x0D00, 0x0400 lock, 0x0500
// unlock, 0x0900 open, 0x1800 not found, 0x0200 memory or name-service
// buffer limit, 0x2A00 a failed name-service lookup).
int QORVGroupGet(const char *szGroupName, PQORVGROUP *ppGroup);
// The group's id. 0, or -1 as QORVGroupGet, also when the id is -1.
int QORVGroupGetGID(const char *szGroupName, gid_t *pGid);
// Appends the group's valid members to the caller's list; the group
// "users" (any case) stands for every local user. 0 or -1.
int QORVGroupListMember(const char *szGroupName, PQLIBSZLIST *ppList);
// The number of members of "administrators" whose account has not
// expired; 0 when "administrators" cannot be read, has an id other than
// 101 (0xB700) or any member cannot be read.
int QORVGroupTotalValidLocalAdmin();

// ---- Administrators ----

// Decisions on domain and directory administrators, kept for an hour:
// "<user>=<1|0>,<time>" lines, a root-owned 0600 file.
#define QORV_ADMIN_CACHE_FILE "/tmp/current.admins"
enum : int { QORV_ADMIN_CACHE_SECONDS = 3600 };

// 1 when the user is an administrator, 0 when not, -1 on error: "admin"
// and the members of "administrators" (id 101) for local users; for domain
// and directory users the "admin users" of the share configuration's
// global section and their name-service groups, answered from the cache
// unless blBypassCache. Local answers are never cached.
int QORVGroupIsAdminGroupMember(const char *szUser);
int QORVGroupIsAdminGroupMemberEx(const char *szUser, int blBypassCache);
// Empties both lists and fills them from "admin users" of the global
// section: "@group" items (without the "@") and user items. 0 or -1.
int QORVGroupDomainAdminListGet(PQLIBSZLIST *ppslGroups, PQLIBSZLIST *ppslUsers);

// ---- Name-service queries ----

// The group of an id: copies of its name and password field (optional
// buffers) and its members appended to *ppslMembers (optional). 1 found,
// or -1 (0x1800 not found, 0x2A00 a failed lookup, 0x0200 buffer limit,
// 0x0100 a copy larger than its buffer, which is left empty).
int QORVGroupInfoGetgrgid(gid_t gid, char *szName, size_t cbName, char *szPasswd, size_t cbPasswd,
                          PQLIBSZLIST *ppslMembers);
// The group of a name: its id, a copy of its password field (optional
// buffer) and its members appended to *ppslMembers (optional). 1 found, or
// -1 (0x0D00 no name, else as QORVGroupInfoGetgrgid).
int QORVGroupInfoGetgrnam(const char *szName, gid_t *pGid, char *szPasswd, size_t cbPasswd, PQLIBSZLIST *ppslMembers);
// Appends the groups of a user from the name service, primary group
// included: names with iMode 1, else ids as "%u". 0, or -1 (0x1D00 user
// unknown, 0x2A00 lookup failure or no groups, 0x0100 no memory).
int QORVGroupInfoGetUserGroupList(const char *szName, PQLIBSZLIST *ppList, int iMode);
// The same groups stored in the caller's hash: name to id text with
// blKeyByName 1, else id text to name; names upper-cased with blUpper 1. A
// group without a name, or one that cannot be stored, is logged and left
// out. 0, or -1 as the list.
int QORVGroupInfoGetUserGroupHash(const char *szName, PQLIBSZHASH *ppshlist, int blKeyByName, int blUpper);
// The user's group ids as texts "%u", each stored as key and value. 0 or -1.
int QORVGroupInfoGetUserGidHash(const char *szName, PQLIBSZHASH *ppshlist);

// Appends the names of the groups of the kinds in iMask (bits 1, 2, 8) as
// stored; with bit 1 the system groups are left out but "users",
// "administrators" and id 102, and an id 0 is listed only for "root". The
// number appended, or -1 (0x0D00, 0x0400, 0x0500, 0x0900, 0x4000 a bad id,
// 0x9900 a failed walk).
int QORVGroupEnum(PQLIBSZLIST *ppList, int iMask);
// The user list with its first "@<old>" item renamed "@<new>" (exact case):
// 1 and a new heap text in *pszOut (free()), or 0 and *pszOut = szList
// when the list does not name the group; -1 (0x0D00: *pszOut not null or
// a missing argument; 0x0200).
int ReplaceGrpInString(const char *szList, char **pszOut, const char *szOldGrp, const char *szNewGrp);

// ---- Changes ----

// Creates (szOldName null), changes or renames a local group: the
// "group_set" hooks around it, the password, group and share-configuration
// locks held exclusively, a free id for gid -1, "/etc/group" written back
// and, on a rename, the group renamed in every share's user lists. 0, or -1
// (0x0D00, 0x0400, 0x0500, 0x0900, 0x1600, 0x1700, 0x1800, 0xB300, 0xB400).
int QORVGroupSet(const char *szOldName, PQORVGROUP pGroup);
// Sets the "group_set" hook variables and runs the hooks (4 pre, 5 post).
int GroupSetPluginArgSet(int nAction, PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szOldName,
                         const char *szGrpName, int nResult);

// The mail-submission group, whose members follow the users that have a
// network-backup account.
#define QORV_SMMSP_GROUP "smmsp"
enum : int { QORV_SMMSP_GID = 25 };
// Operations of QORVSmmspGroupSet.
enum : int {
    QORV_SMMSP_ADD = 1,    // szNewUser joins
    QORV_SMMSP_RENAME = 2, // members equal to szUser (any case) become szNewUser
    QORV_SMMSP_REMOVE = 3, // members equal to szUser (any case) leave
};
// Changes the members of "smmsp" (id 25) through QORVGroupSet. 0, or -1
// (0x0D00 a name the operation needs is missing; the group set's codes,
// 0x1800 when the group does not exist).
int QORVSmmspGroupSet(const char *szUser, const char *szNewUser, int op);
