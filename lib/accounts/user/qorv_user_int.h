// What the user operations share inside: the parts of the database in
// the order of their files, the uid keys, the steps of the build and the
// open of the six parts at a prefix.
#pragma once

#include <string>
#include <vector>

#include "qorv_user.h"

// Number of parts, and their file suffixes in the order they are opened,
// checked and renamed: name, misc, shadow, smb, uid, appprivilege.
enum : int { USER_DB_NPARTS = 6 };
extern const char *const g_rgszUserDbSuffix[USER_DB_NPARTS];
// The handle's field of the i-th suffix.
PQLIBBDB *UserDbPart(PQORVUSERDB pUserDB, int i);
// Index of the uid part among the suffixes (opened with duplicate keys).
enum : int { USER_DB_UID_INDEX = 4 };

// "%016u" of a uid: the 16-digit key (its NUL makes 17 bytes).
std::string UserUidKey(unsigned uid);

// Opens the six parts at a prefix into a new handle (missing parts of the
// live prefix left out, those of any other prefix created with
// "#QORV@DEPRECATED" 0) and replaces the handle in *ppUserDB. 1 when a part
// was missing or new, 0, or -1 with *ppUserDB closed and set to null.
int UserDBOpenFiles(PQORVUSERDB *ppUserDB, const char *szPrefix);

// The build steps of QORVUserDBBuild.
int UserDBPasswdBuild(PQLIBBDB pNameDb, PQLIBBDB pUidDb);
int UserDBNextUidBuild(PQLIBBDB pUidDb);
int UserDBAppPrivBuild(PQLIBBDB pPrivDb);

// The largest uid key of the uid part (cursor to the last record). 0; 1
// when the part holds no uid record (0xB200); -1 (0x8000 cursor mode,
// 0xB200 read error, 0x4000 a key that is no number).
int UserDbLargestUid(PQLIBBDB pUidDb, unsigned *pUid);

// Reads every value stored under a key of the uid part (duplicates). 0, or
// -1 on a read error.
int UserDbUidRecords(PQLIBBDB pUidDb, const std::string &key, std::vector<std::string> *pValues);

// Splits a stored line at every ':' (empty fields kept).
std::vector<std::string> UserSplitLine(const char *szLine);
// Makes the growing block *ppBlock of recorded size *pcbBlock hold cbNeed
// zeroed bytes. 0, or -1 (0x0D00 for a block without its size, 0x0200).
int UserGrowBlock(void **ppBlock, int *pcbBlock, size_t cbNeed);
