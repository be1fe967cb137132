// What the user operations share inside: the parts of the database in
// the order of their files, the uid keys, the steps of the build and the
// open of the six parts at a prefix.
#pragma once

#include <pwd.h>
#include <shadow.h>

#include <functional>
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

// Reads every value stored under a key of the uid part (duplicates). 0, or
// -1 on a read error.
int UserDbUidRecords(PQLIBBDB pUidDb, const std::string &key, std::vector<std::string> *pValues);

// Splits a stored line at every ':' (empty fields kept).
std::vector<std::string> UserSplitLine(const char *szLine);
// Makes the growing block *ppBlock of recorded size *pcbBlock hold cbNeed
// zeroed bytes. 0, or -1 (0x0D00 for a block without its size, 0x0200).
int UserGrowBlock(void **ppBlock, int *pcbBlock, size_t cbNeed);

// ---- The read side ----

// Holds "/tmp/lock/lock_pw" shared and the live user database for one
// lookup; what it holds is given back when it ends.
class UserDbRead
{
  public:
    // Takes the lock (5 seconds; 0x0400) and opens the database (0x0900):
    // Db() is null when either failed.
    UserDbRead();
    UserDbRead(const UserDbRead &) = delete;
    UserDbRead &operator=(const UserDbRead &) = delete;
    ~UserDbRead() { Finish(0); }
    PQORVUSERDB Db() const { return pUserDB_; }
    // Closes the database and releases the lock. The result ret, or -1
    // (0x0500) when the lock could not be released; a failed ret keeps its
    // own error record.
    int Finish(int ret);

  private:
    PQORVUSERDB pUserDB_ = nullptr;
    bool blLocked_ = false;
};

// Whether the enumerations leave an account out: a uid below 1024 but
// 1022, and the guest account (1025) on a model without it.
bool UserIsHidden(uint32_t uid);

// Walks the name part with its cursor from the first record: for every
// record of a kind in iMask whose account is not hidden, calls fn with the
// name as stored, the uid and the gid (the gid is read only with blGid).
// fn returns false to fail the walk. The number of records passed to fn,
// or -1 (0x4000 a bad id field, 0x9900 a cursor failure).
int UserDbForEachListed(PQORVUSERDB pUserDB, int iMask, bool blGid,
                        const std::function<bool(const std::string &, int32_t, int32_t)> &fn);

// The passwd entry of a name (szName given) or of a uid through the name
// service, its strings in *pBuf, which starts at 4096 bytes and doubles on
// each ERANGE, at most 16 times when blGrow (else it stays). 1 found, 0 not
// found, -1 (0x0200 memory or buffer limit, 0x2A00 a failed lookup; errno
// kept for the caller's log).
int UserNssPasswd(const char *szName, uid_t uid, bool blGrow, struct passwd *pPw, std::vector<char> *pBuf);
// The shadow entry of a name the same way.
int UserNssShadow(const char *szName, bool blGrow, struct spwd *pSp, std::vector<char> *pBuf);
// Copies a text into a caller's buffer; false (0x0100) when it does not fit.
bool UserCopyOut(const char *szText, char *szBuf, size_t cbBuf);
// Fills the outputs of the passwd facts a caller asks for from an entry:
// the texts whose buffer and size are given, the gid, and the change-locked
// flag and expiry day from the shadow entry (0 and 100000 without one).
// False (0x0100) when a text does not fit.
bool UserNssFactsOut(const struct passwd &pw, int *pGid, char *szGecos, size_t cbGecos, char *szDir, size_t cbDir,
                     char *szShell, size_t cbShell, int *pChangeLocked, int *pExpireDay);

// Samba's "no hash" for a password field: 32 'X' and the NUL.
void UserNoHashHex(char *szHex);
// The 32 upper-case hex digits of the hash pfnHash makes of a password,
// into szHex of 33 bytes; "no hash" and -1 when it cannot be made. The
// hash does not outlive the call.
int UserHashHex(int (*pfnHash)(const char *, unsigned char *, size_t), const char *szPasswd, char *szHex);
