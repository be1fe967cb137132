// Shared folders: the share record and its section in the share
// configuration "/usr/qorv/etc/smb.conf", the share database that caches
// those sections under "/tmp", the lookups every other part of the system
// asks through, the classes of share names, and the share right map that
// keeps the settings of shares on external disks.
//
// The configuration file is the authority; the database is rebuilt from it
// when it is missing, small or older than the file, and the file is
// rewritten whole from the database after every change (the dump). The
// database operations take no lock: the lookups hold "/tmp/lock/lock_smb"
// shared around them, writers hold it exclusively.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qlib_bdb.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"

// A share record: one heap block, these fields followed by the six strings
// the pointers point at, packed from the block's end backwards (the name
// last, the read list nearest to the fields). An absent or empty string
// points at the block's last byte, the name's NUL. Copied only through
// QORVShareAlloc, released with QORVShareFree.
struct QORVSHARE {
    char *szName; // as written in the section header
    char *szComment;
    char *szPath;         // absolute path of the share's folder
    char *szInvalidUsers; // comma-separated names ("@" for groups) denied access
    char *szWriteList;    // names with read and write access
    char *szReadList;     // names with read-only access
    int32_t fType;        // default access of "users": QORV_SHARE_FTYPE_*
    int32_t fBrowseable;  // 1 shown when browsing, 0 hidden
    int32_t ftpDisable;   // QORV_SHARE_FTP_DISABLE_* bits
    uint32_t status;      // QORV_SHARE_STATUS_* bits
    int32_t cbAlloc;      // size of the block (of the caller's buffer when reused)
    int32_t cbUsed;       // size of the block as built
    int32_t cbEncKey;     // encryption key length in bytes: 16 or 32
};
typedef QORVSHARE *PQORVSHARE;

// Default access of the group "users" (fType).
enum : int {
    QORV_SHARE_FTYPE_RO = 1,
    QORV_SHARE_FTYPE_RW = 2,
    QORV_SHARE_FTYPE_NA = 4,
};

// ftpDisable bits.
enum : int {
    QORV_SHARE_FTP_DISABLE_LIST = 0x1,
    QORV_SHARE_FTP_DISABLE_MODIFY = 0x2,
    QORV_SHARE_FTP_DISABLE_DOWNLOAD = 0x4,
};

// Status bits and the section keys that carry them.
enum : uint32_t {
    QORV_SHARE_STATUS_LOCKED = 0x1,            // encrypted store not mounted ("encryption")
    QORV_SHARE_STATUS_ENCRYPTED = 0x2,         // "encryption"
    QORV_SHARE_STATUS_AUTODECRYPT = 0x4,       // "autodecrypt"
    QORV_SHARE_STATUS_BLOCKED = 0x8,           // access blocked while the data moves ("forbidden")
    QORV_SHARE_STATUS_SERVICE = 0x10,          // the name is a supported service's; not stored
    QORV_SHARE_STATUS_MEDIAINDEX = 0x20,       // "mediaindex"
    QORV_SHARE_STATUS_FILEINDEX = 0x40,        // "fileindex"
    QORV_SHARE_STATUS_ACL = 0x80,              // "edit qorvacl"
    QORV_SHARE_STATUS_RECYCLE = 0x100,         // "enable recycle bin"
    QORV_SHARE_STATUS_RECYCLE_ADMIN = 0x200,   // "recycle bin admin only"
    QORV_SHARE_STATUS_HIDE_UNREADABLE = 0x400, // "hide unreadable"
};

// Error codes of the share layer.
enum : int {
    ERR_BAD_SHARE_NAME = 0x1200,   // not a valid share name
    ERR_SHARE_EXISTS = 0x1300,     // a share of that name exists
    ERR_NO_SUCH_SHARE = 0x1400,    // no such share
    ERR_PATH_NOT_ALLOWED = 0x9A00, // not an absolute path
    ERR_BAD_FTYPE = 0xB600,        // fType without any access bit
};

// Files.
#define QORV_SMB_CONF "/usr/qorv/etc/smb.conf"
#define QORV_SMB_CONF_TMP "/usr/qorv/etc/smb.conf.tmp"
#define QORV_SHARE_DB "/tmp/.db.qorvshare.2668"
#define QORV_SHARE_DB_TMP "/tmp/.db.qorvshare.tmp"
#define QORV_SHARE_RIGHT_MAP "/usr/qorv/etc/share_right.map"

// Sizes of the fixed buffers of the stored forms.
enum : int {
    QORV_SHARE_KEY_SIZE = 492,          // an upper-cased name with its NUL
    QORV_SHARE_SECTION_NAME_SIZE = 495, // a section header's name with its NUL
    QORV_SHARE_NAME_MAX_CHARS = 32,
    QORV_SHARE_DB_MIN_SIZE = 8192, // a smaller database file is rebuilt
};

// Kinds of QORVShareSectionTypeGet and of the build's accumulators.
enum : int {
    QORV_SHARE_SECTION_NONE = -1,
    QORV_SHARE_SECTION_SHARE = 0, // a share
    QORV_SHARE_SECTION_LIST = 1,  // "global", "home" or "printers": kept line by line
};

// ---- The record and its section form ----

// A new one-block record of the template's strings and numbers (cbAlloc and
// cbUsed set to the new size), or null: 0x0D00 no template, name or path, a
// negative fType, fBrowseable or ftpDisable, or a comment, path or user list
// with a control character other than a tab (which would start a line of
// its own in the configuration); 0x1200 bad name; 0x9A00 a path not
// beginning with "/"; 0x0200.
PQORVSHARE QORVShareAlloc(const QORVSHARE *pTemplate);
// Releases a record; null is allowed.
void QORVShareFree(PQORVSHARE pShare);
// A new record of the key/value pairs of one share section, the user lists
// reduced to existing users and groups (the account databases are opened
// and closed here), or null (0x0D00, 0x0900 an account database did not
// open, or QORVShareAlloc's code).
PQORVSHARE ShareAllocFromConf(const char *szName, PQLIBSZHASH pshSection);
// fType of the values of "guest ok" and "writeable": 2 yes/yes, 1 yes/no,
// 4 no/no; -1 for any other pair (0x8000) or a missing value (0x0D00).
int ShareFTypeGetFromConf(const char *szGuestOk, const char *szWriteable);
// "yes"/"no" for "guest ok" and "writeable" from fType (bits 4, 2, 1 in that
// order). 0, or -1 (0x0D00 missing buffer, fType not above 0, a size below
// 4; 0xB600 fType without an access bit).
int ShareFTypeSetToConf(int fType, char *szGuestOk, char *szWriteable, int cbGuestOk, int cbWriteable);
// The status bits a share of that name starts with: 0x10 for a service's
// share the model supports, 0x20 for "photo", "video", "music", "homes".
uint32_t QORVShareDefaultStatusGet(const char *szName);
// 1 when the name is a valid share name, else 0.
int BlQLIBIsShareName(const char *szName);
// Rewrites a comma-separated list in place, each non-empty name once (in
// hash order). 1 when rewritten, 0 for an empty list, -1 (0x0D00, 0x0200).
int RemoveSameUsers(char *szUserList);
// The name of a header line "[name]" into szBuf. 0, or -1 (0x0D00, 0x0100
// a name that does not fit).
int QORVShareParseSectionName(const char *szLine, char *szBuf, int cbBuf);
// 1 for a list section ("global", "home", "printers" in any case), 0 for a
// share section, -1 without a name (0x0D00).
int QORVShareSectionTypeGet(const char *szName);
// Write one share section / one list section (item 0 its name, then its
// lines). 0, or -1 (0x0D00, 0x0200, a user list or fType that cannot be
// written; a failed write shows on the stream).
int GeneralSectionDump(FILE *fp, const QORVSHARE *pShare);
int ReservedSectionDump(FILE *fp, PQLIBSZLIST pslSection);

// ---- The share database ----

struct QORVSHAREDB {
    PQLIBBDB pDb;
};
typedef QORVSHAREDB *PQORVSHAREDB;

// 0 an existing database was opened, 1 it was created and built from the
// share configuration, -1. On success an earlier handle in *ppShareDB is
// closed and replaced.
int QORVShareDBOpen(PQORVSHAREDB *ppShareDB, const char *szPath);
// The live database, checked (and rebuilt or reopened when stale); null.
PQORVSHAREDB QORVShareDBOpenDefault();
// 0 current, 1 the handle was replaced by a rebuilt or newer database, -1.
int QORVShareDBCheckAndRebuild(PQORVSHAREDB *ppShareDB);
// Builds a new database under "/tmp/.db.qorvshare.tmp.<pid>" and moves it
// over the live one. 0 or -1.
int QORVShareDBRebuild();
// Fills an open database from a share configuration stream. 0 or -1.
int QORVShareDBBuild(FILE *fpConf, PQORVSHAREDB pShareDB);
// Stores one parsed section (a share from its pairs, a list section from
// its lines). 0 or -1.
int ShareDBSetOne(PQORVSHAREDB pShareDB, PQLIBSZLIST pslSection, PQLIBSZHASH pshSection, const char *szName,
                  int iSecType);
// Empties the accumulator of the kind.
void ShareDBSectionReset(PQLIBSZLIST pslSection, PQLIBSZHASH pshSection, int iSecType);
// Closes the database (its changes are written now) and frees the handle.
// 0, or -1 (0x0D00 without a handle, or the close's code).
int QORVShareDBClose(PQORVSHAREDB pShareDB);
// The share of a name (any case) into *ppShare, allocated or grown (a
// record of an earlier call may be passed in). 0, or -1 (0x1400).
int QORVShareDBGet(PQORVSHAREDB pShareDB, const char *szName, PQORVSHARE *ppShare);
// Stores the record under its name; with szOldName the old record goes
// (a change or a rename; an existing other share of the new name is
// replaced), without one an existing name fails (0x1300). A failed write
// puts the old record back. 0 or -1.
int QORVShareDBSet(PQORVSHAREDB pShareDB, const char *szOldName, const QORVSHARE *pShare);
// 0, or -1 (0x1400 no such share).
int QORVShareDBDelete(PQORVSHAREDB pShareDB, const char *szName);
// 1 when the upper-cased key (cbKeyLen bytes without its NUL) is stored,
// else 0 (0x1400).
int QORVShareDBCheckExists(PQORVSHAREDB pShareDB, const char *szKey, int cbKeyLen);
// The stored form of a record, a new block the caller frees with free(),
// its length in *pcbPacked; or null (0x0D00, 0x0200). The stored form is
// the appliance's 32-bit layout on every machine.
void *QORVShareDBPack(const QORVSHARE *pShare, int *pcbPacked);
// A record of a stored value of cbPacked bytes into *ppShare (allocated or
// grown). 0, or -1: 0x4000 when the value's length, its recorded lengths
// or a string offset do not fit the value; 0x0D00; 0x0200.
int QORVShareDBUnPack(const void *pPacked, int cbPacked, PQORVSHARE *ppShare);
// The next share of the cursor walk into *ppShare ("#" records skipped). 0,
// or -1 (0xB500 at the end).
int QORVShareDBCursorGet(PQORVSHAREDB pShareDB, PQORVSHARE *ppShare);

// The operations of a filtered enumeration: start and finish both or
// neither; match returns 0 for a record whose name is to be listed.
struct QORVSHAREENUMOPS {
    int (*pfnStart)(const QORVSHAREENUMOPS *pOps, void *pArg);
    int (*pfnMatch)(const QORVSHAREENUMOPS *pOps, const QORVSHARE *pShare, void *pArg);
    int (*pfnFinish)(const QORVSHAREENUMOPS *pOps);
};
// Pushes the names of the matching shares of the cursor walk onto the
// caller's list. The number pushed, or -1.
int QORVShareDBEnumInternal(PQORVSHAREDB pShareDB, PQLIBSZLIST *ppList, const QORVSHAREENUMOPS *pOps, void *pStartArg,
                            void *pMatchArg);
// Rewrites "/usr/qorv/etc/smb.conf" from the database through
// "/usr/qorv/etc/smb.conf.tmp" and records the new file's time. 0, or -1;
// after a failure the stored time is cleared, so the next check rebuilds
// the database from the file as it stands.
int QORVShareDBDump(PQORVSHAREDB pShareDB);

// ---- Lookups ----

// Enumeration kinds (valid masks 1 to 0x307).
enum : int {
    QORV_SHARE_ENUM_INTERNAL = 0x1,
    QORV_SHARE_ENUM_USB = 0x2,
    QORV_SHARE_ENUM_SATA = 0x4,
    QORV_SHARE_ENUM_ENC_LOCKED = 0x100,
    QORV_SHARE_ENUM_ENC_MOUNTED = 0x200,
    QORV_SHARE_ENUM_ALL = 0x307,
};
// Lookup attributes of QORVShareGetByAttrStr.
enum : int { QORV_SHARE_ATTR_PATH = 1 };

// The share of a name (any case) into *ppShare. 0, or -1 (0x0D00, 0x0400,
// 0x0900, 0x1400).
int QORVShareGet(const char *szName, PQORVSHARE *ppShare);
// The first share, in key order, whose path holds the given path. 0 or -1.
int QORVShareGetByAttrStr(const char *szShareAttr, int iAttr, PQORVSHARE *ppShare);
int QORVShareDBGetByAttrStr(PQORVSHAREDB pShareDb, const char *szShareAttr, int iAttr, PQORVSHARE *ppShare);
// Adds the names of the shares of the kinds in iMask to the caller's list.
// The number added, or -1.
int QORVShareEnum(PQLIBSZLIST *ppList, int iMask);
// 0 when the record is of one of the kinds, else -1 (0x0D00 for a bad mask).
int QORVShareDBEnumTypeMatched(const QORVSHARE *pShare, int iMask);
int ShareEnumMatch(const QORVSHAREENUMOPS *pOps, const QORVSHARE *pShare, void *pArg);
// 1 when the share lies on a USB / eSATA volume, else 0.
int QORVShareIsUsbShare(const char *szName);
int QORVShareIsSataShare(const char *szName);
// 1 when the absolute path lies in a share's recycle bin, else 0.
int QORVShareIsShareRecycle(const char *szPath);
// The volume part of a share path ("/volume1") into the buffer. 0, or -1
// (0x0D00, 0xBE00 not under "/volume", 0x0100).
int QORVShareVolPathGet(const char *szSharePath, char *szVolPath, int sizeVolPath);
// State of a folder path: 1 an existing folder, 0 missing or not a folder,
// -1 when it cannot be examined (0x0D00 for a null path, one of a single
// character, or one not beginning with "/").
int QORVShareCheckFolderState(const char *szPath);

// ---- Name classes ----

enum : int {
    QORV_SHARE_CLASS_SERVICE = 0x1,
    QORV_SHARE_CLASS_RESERVED = 0x2,
    QORV_SHARE_CLASS_EXTERNAL = 0x8,
    QORV_SHARE_CLASS_SATA = 0x10,
};
// Service bits of ShareServiceSupportGet.
enum : int {
    QORV_SHARE_SUPPORT_WEB = 0x1,
    QORV_SHARE_SUPPORT_PHOTO = 0x2,
    QORV_SHARE_SUPPORT_MEDIA = 0x4,
    QORV_SHARE_SUPPORT_NETBKP = 0x8,
    QORV_SHARE_SUPPORT_SURVEILLANCE = 0x10,
    QORV_SHARE_SUPPORT_ITUNES = 0x20,
};
// The class of a name (18 eSATA, 10 USB, 8 external on a diskless model, 2
// reserved, 1 service, 0), -1 without a name.
int QORVShareNameClassGet(const char *szName);
// 1 when the name begins and ends with "@".
int ShareNameIsEncStoreForm(const char *szName);
// 1 when the key of "/etc.defaults/qorvinfo.conf" is "yes".
int ShareSupportKeyGet(const char *szKey);
// Whether the model supports the service of the bit, read once per process.
int ShareServiceSupportGet(int iService);
// Forgets what ShareServiceSupportGet read.
void ShareServiceSupportCacheReset();

// ---- The share right map ----

// 1 when the settings of the share of that name belong in the map; its
// class into *piClass when given.
int QORVShareMapNeeded(const char *szName, int *piClass);
// Keeps the settings of a share whose section was just written: szName the
// name the map knows it by, pShare its new record (a rename when the names
// differ), szGuid the disk identifier or null. 0 or -1.
int QORVShareMapSet(const char *szName, const QORVSHARE *pShare, const char *szGuid);
// A record of the map's section into *ppShare: 1 built, 2 built though a
// share of that name exists (0x1300), 0 no such section or no map, -1.
int QORVShareMapGet(const char *szSection, PQORVSHARE *ppShare);
