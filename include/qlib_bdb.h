// The key/value database wrapper: Berkeley DB btree files reached through
// the 1.85 "dbopen" interface, with every value stored scrambled by the
// database instance of the value scrambler, bookkeeping records under keys
// beginning with "#", and whole string lists stored as single records.
//
// Berkeley DB keeps changed pages in memory until the close, so a database
// being rebuilt is written under a temporary name, closed, and moved into
// place only when the close succeeded. Callers hold the owning subsystem's
// lock file around every open, change and close.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <db_185.h>
#include <string>

#include "qlib_szlist.h"

// Cursor modes of QLIBCBdbCursorSetType, each with its seq() flag.
enum : int {
    QLIB_BDB_CURSOR_SET_RANGE = 1, // smallest key not below the caller's key (R_CURSOR)
    QLIB_BDB_CURSOR_FIRST = 2,     // first record (R_FIRST)
    QLIB_BDB_CURSOR_LAST = 3,      // last record (R_LAST)
    QLIB_BDB_CURSOR_NEXT = 4,      // next record; the first on a fresh handle (R_NEXT)
    QLIB_BDB_CURSOR_PREV = 5,      // previous record (R_PREV)
};

// Mode of the database files: they hold scrambled passwords, so only root
// may read them.
#define QLIB_BDB_FILE_MODE 0600

// Bookkeeping records. The sync-time key has no NUL in its length; the
// deprecated key and the per-file keys count theirs.
#define QLIB_BDB_SYNC_TIME_KEY "#QORV@SYNC@TIME"
#define QLIB_BDB_SYNC_TIME_KEY_LEN 15
#define QLIB_BDB_DEPRECATED_KEY "#QORV@DEPRECATED"
#define QLIB_BDB_DEPRECATED_KEY_LEN 17
#define QLIB_BDB_FILE_SYNC_TIME_PREFIX "#QORV@SYNC@TIME@"
#define QLIB_BDB_FILE_SYNC_TIME_MAX_PATH 239 // the key, with its NUL, stays within 256 bytes

struct QLIBBDB {
    DB *pDb;            // the Berkeley DB handle (btree)
    int32_t cursorMode; // one of the cursor modes above
};
typedef QLIBBDB *PQLIBBDB;

// Opens (with O_CREAT creates) a btree file; blDup 1 allows several records
// per key. Null after setting 0x0D00, 0x0200, 0x0700 (missing), 0x0300
// (permission), 0x2900 (disk full), 0xB100 (not a database: the file is
// removed, so the caller's next open with O_CREAT builds a new one) or
// 0x0900. As root the file's mode is set to QLIB_BDB_FILE_MODE.
PQLIBBDB QLIBCBdbOpen(const char *szPath, int flags, int blDup);

// Closes the database (Berkeley DB writes the file now) and frees the
// handle. 0, or -1 when the close failed (0x6C00, 0xA700, 0x2900, 0x8400,
// else 0xB300); the handle is freed either way.
int QLIBCBdbClose(PQLIBBDB pDb);

// Reads the value of a key, unscrambled, into the caller's growing buffer
// (*ppValue null and *pcbValue 0 at first; *pcbValue becomes the value's
// length; free with QLIBCBdbFree). 0, or -1 (0x2000 absent, 0x6C00, 0xA700,
// 0xB200, 0x0D00, 0x0200).
int QLIBCBdbGet(PQLIBBDB pDb, const void *pKey, int cbKey, void **ppValue, int *pcbValue);

// Stores a value scrambled. A key beginning with "#" replaces every old
// record of the key; other keys replace the record, or add one in a
// database with duplicates. 0, or -1 (0x0D00 for a null or empty key or
// value, 0x0200, 0x6C00, 0xA700, 0x2900, 0xB300, 0xB400).
int QLIBCBdbSet(PQLIBBDB pDb, const void *pKey, int cbKey, const void *pValue, int cbValue);

// Deletes every record of a key. 0, or -1 (0x2000 absent, 0x6C00, 0xA700,
// 0x2900, 0xB400, 0x0D00).
int QLIBCBdbDelete(PQLIBBDB pDb, const void *pKey, int cbKey);

// Sets the cursor mode (1 to 5). 0, or -1 with 0x0D00.
int QLIBCBdbCursorSetType(PQLIBBDB pDb, int mode);

// Reads the record the cursor mode selects: the key as stored, the value
// unscrambled, each into a growing buffer. In set-range mode the key
// buffer's content is the key searched. With blSkipMarks 1 "#" records
// are passed over; hitting one in first or last mode switches the handle
// to next or previous mode for good. 0, or -1 with 0xB500 at the end (the
// normal end of a walk), 0x6C00, 0xA700, 0xB200, 0x0D00, 0x0200.
int QLIBCBdbCursorGet(PQLIBBDB pDb, int blSkipMarks, void **ppKey, int *pcbKey, void **ppValue, int *pcbValue);

// Frees a buffer filled by the reads; null is allowed.
void QLIBCBdbFree(void *p);

// Fills a descriptor. 0, or -1 with 0x0D00 for a null descriptor.
int QLIBCBdbDbtSet(DBT *pDbt, const void *p, size_t cb);
// Copies a descriptor's bytes into the caller's growing buffer, unscrambled
// when blDecode is 1. The buffer always has a zero byte after the bytes.
int QLIBCBdbDbtCopyout(const DBT *pDbt, void **ppBuf, int *pcbBuf, int blDecode);

// "#QORV@SYNC@TIME": the source file's time at the last rebuild.
int QLIBCBdbConfSyncTimeSet(PQLIBBDB pDb, time_t timeSync);
int QLIBCBdbConfSyncTimeGet(PQLIBBDB pDb, time_t *ptimeSync);
// 1 when the stored time differs from timeSync, 0 when equal, -1 when it
// cannot be read (also when absent).
int QLIBCBdbIsNeedToRebuild(PQLIBBDB pDb, time_t timeSync);

// "#QORV@DEPRECATED": a number whose meaning the caller gives; the get
// returns it, or -1 when it cannot be read.
int QLIBCBdbDeprecatedSet(PQLIBBDB pDb, int32_t value);
int QLIBCBdbDeprecatedGet(PQLIBBDB pDb);

// "#QORV@SYNC@TIME@<path>": a file's modification time when recorded.
// The set refuses a path over 239 bytes (0x0100) and a file stat() cannot
// see (0x2700); the get fails with 0x0A00 for a value not 4 bytes long.
int QLIBCBdbFileSyncTimeSet(PQLIBBDB pDb, const char *szFileName);
int QLIBCBdbFileSyncTimeGet(PQLIBBDB pDb, const char *szFileName, time_t *ptimeSync);
// 1 when no time is recorded for the file or its modification time (0 for
// a file stat() cannot see) differs by more than nTolerance seconds from
// the recorded one, else 0; -1 with 0x0D00 for a null argument.
int QLIBCBdbFileIsChanged(PQLIBBDB pDb, const char *szFileName, int nTolerance);

// Stored string lists, keyed by "#" (with blPrefix 1) and the upper-cased
// name. The set replaces what was stored; the gets return a new list the
// caller frees with QLIBCSzListFree, or null.
int QLIBCListDBSet(PQLIBBDB pDb, const char *szKey, PQLIBSZLIST psl);
int QLIBCListDBSet1(PQLIBBDB pDb, const char *szKey, PQLIBSZLIST psl, int blPrefix);
PQLIBSZLIST QLIBCListDBGet(PQLIBBDB pDb, const char *szKey);
PQLIBSZLIST QLIBCListDBGetEx(PQLIBBDB pDb, const char *szKey, int blPrefix);

// The stored form of a list: one block of the list's allocated size whose
// header words and item pointers are 32-bit offsets from its start, in
// host byte order. Each returns a new block the caller frees (free() for
// the packed form, QLIBCSzListFree for the list), or null.
void *QLIBCListDBPack(PQLIBSZLIST psl, size_t cb);
PQLIBSZLIST QLIBCListDBUnpack(const void *pBlock, size_t cb);

// ---- Databases kept as parts ----
// A database of several files "<prefix><suffix>" (the user and group
// databases) or of one (the share database, suffix ""), rebuilt under a
// temporary prefix of the rebuilding process and renamed over the live
// files, so every reader opens either the old or the new parts.

// A part smaller than this holds no records and is rebuilt.
#define QLIB_BDB_PART_MIN_SIZE 8192

// "<szBase>.<pid>": the temporary prefix of a rebuild by this process.
std::string QLIBCBdbTempPrefix(const char *szBase);
// Removes what a rebuild under the prefix may have left (a process that
// died with this pid). Never fails.
void QLIBCBdbPartsRemove(const char *szPrefix, const char *const *rgszSuffix, int nSuffix);
// Renames each part of the temporary prefix over the live prefix, in
// order; the first failure is logged and stops (0x0300 for EACCES, else
// 0x2800). 0 or -1.
int QLIBCBdbPartsRename(const char *szTmpPrefix, const char *szLivePrefix, const char *const *rgszSuffix, int nSuffix);
// Opens the parts of a database at szPrefix into the handle fields
// rgppPart (in the order of rgszSuffix; part iDupPart with duplicate
// keys). A missing part of the live prefix (blLive) is left out; one of
// any other prefix is created with "#QORV@DEPRECATED" 0. 1 when a part was
// missing or new, 0, or -1 (logged) with what was opened left in the
// fields for the caller's close.
int QLIBCBdbPartsOpen(const char *szPrefix, int blLive, const char *const *rgszSuffix, PQLIBBDB *const *rgppPart,
                      int nParts, int iDupPart);

// 1 when the file open in the handle is no longer the file at szPath:
// another process renamed a rebuilt part over it. Unlike the deprecated
// mark, which this process may hold an old page of, this cannot be stale.
// 0 otherwise (also for a handle whose file cannot be looked at).
int QLIBCBdbIsReplaced(PQLIBBDB pDb, const char *szPath);

// Writes the changed pages to the file now. 0, or -1 (0x0D00, 0x2900,
// 0xB300).
int QLIBCBdbSync(PQLIBBDB pDb);
// Stores sync time 0 in each given part (nulls skipped) and writes the
// parts out, so that whoever opens the database next rebuilds it from its
// source files, even when this process does not get to close it. 0 or -1.
int QLIBCBdbSyncTimesClear(PQLIBBDB const *rgpDb, int nDb);

// A source file a part was built from: its time against the one recorded
// in the part says whether the part is stale.
struct QLIBBDBSOURCE {
    const char *szFile;
    PQLIBBDB pDb;
};
// What QLIBCBdbPartsCheck found.
enum : int {
    QLIB_BDB_PARTS_CURRENT = 0, // the parts match their sources
    QLIB_BDB_PARTS_REBUILD = 1, // a part missing or small, or a source changed
    QLIB_BDB_PARTS_REOPEN = 2,  // another process rebuilt the parts since they were opened
};
// Whether the open parts of a database (rgpPart in the order of
// rgszSuffix, files at szPrefix) are still good: a part missing or
// smaller than QLIB_BDB_PART_MIN_SIZE (logged), or a source whose time
// differs from the one recorded, asks for a rebuild; a part marked
// deprecated or replaced since it was opened asks for a reopen. One of the
// values above, or -1 (a mark that cannot be read; a source stat() cannot
// see: 0x0300 EACCES, 0x0200 ENOMEM, 0x0600 ENOENT, else 0x2700).
int QLIBCBdbPartsCheck(const char *szPrefix, const char *const *rgszSuffix, PQLIBBDB const *rgpPart, int nParts,
                       const QLIBBDBSOURCE *rgSources, int nSources);
// QLIBCBdbPartsCheck, then a rebuild by pfnRebuild (its failure logged
// under szRebuildName) when one is due, after which the old parts are
// marked deprecated (a mark that cannot be written is logged). 0 when
// current, 1 when the caller must reopen the database at szPrefix, -1 on
// failure.
int QLIBCBdbPartsCheckAndRebuild(const char *szPrefix, const char *const *rgszSuffix, PQLIBBDB const *rgpPart,
                                 int nParts, const QLIBBDBSOURCE *rgSources, int nSources, int (*pfnRebuild)(),
                                 const char *szRebuildName);
