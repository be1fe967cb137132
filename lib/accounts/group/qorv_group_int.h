// What the group operations share inside: the parts of the database in the
// order of their files, the gid keys and their numbers, the system-group
// rules and the open of the three parts at a prefix.
#pragma once

#include <grp.h>

#include <string>
#include <vector>

#include "qorv_group.h"

// Number of parts, and their file suffixes in the order they are opened:
// name, gid, description. (A rebuild renames them name, description, gid.)
enum : int { GROUP_DB_NPARTS = 3, GROUP_DB_GID_INDEX = 1 };
extern const char *const g_rgszGroupDbSuffix[GROUP_DB_NPARTS];
// The handle's field of the i-th suffix.
PQLIBBDB *GroupDbPart(PQORVGROUPDB pGroupDB, int i);

// "%016u" of a gid: the 16-digit key (its NUL makes 17 bytes).
std::string GroupGidKey(unsigned gid);

// Reads a gid field as the appliance's 32-bit strtoul() does: decimal,
// an empty field 0, "-1" all bits set. False for a number that does not
// fit 32 bits (either sign).
bool GroupParseGid(const char *szText, gid_t *pGid);

// A local group that the walk lists only when asked for system groups:
// below 65536 except "users", "administrators" (any case) and gid 102.
bool GroupIsHiddenSystem(const char *szName, gid_t gid);
// A local group that may not be deleted or renamed: below 65536 but 102.
bool GroupIsSystem(gid_t gid);

// Opens the three parts at a prefix into a new handle (missing parts of
// the live prefix left out, those of any other prefix created with
// "#QORV@DEPRECATED" 0) and replaces the handle in *ppGroupDB. 1 when a
// part was missing or new, 0, or -1 with *ppGroupDB closed and set to null.
int GroupDBOpenFiles(PQORVGROUPDB *ppGroupDB, const char *szPrefix);

// Splits a stored line at every ':' (empty fields kept).
std::vector<std::string> GroupSplit(const std::string &text, char delim);

// A read of the group database: the password and group locks held shared
// (5 seconds) and the database open for the object's life.
class GroupDbRead
{
  public:
    // Db() is null when the lock (0x0400) or the open (0x0900) failed.
    GroupDbRead();
    GroupDbRead(const GroupDbRead &) = delete;
    GroupDbRead &operator=(const GroupDbRead &) = delete;
    ~GroupDbRead() { Finish(0); }
    PQORVGROUPDB Db() const { return pGroupDB_; }
    // Closes the database and releases the locks: ret, or -1 (0x0500) when
    // the locks could not be released; a failed ret keeps its error record.
    int Finish(int ret);

  private:
    PQORVGROUPDB pGroupDB_ = nullptr;
    bool blLocked_ = false;
};

// The group of a name (szName given) or of a gid through the name service,
// its strings in *pBuf: 64 KiB, doubled on ERANGE at most twelve times
// (then logged "getgrnam_r failed. [%s]. Too many buffer needed." or the
// getgrgid_r form). 1 found, or -1 (0x1800 not found, 0x2A00 a failed
// lookup, 0x0200 no memory or the buffer limit).
int GroupNssGroup(const char *szName, gid_t gid, struct group *pGrp, std::vector<char> *pBuf);
// Fills what a caller of a name-service group lookup asks for besides the
// name or gid: the password and the members pushed onto *ppslMembers when
// the list is given. 1, or -1 when the password does not fit (0x0100) or a
// push failed.
int GroupNssFactsOut(const struct group &grp, char *szPasswd, size_t cbPasswd, PQLIBSZLIST *ppslMembers);
// The ids of a user's groups from the name service, primary group
// included, in the order given. 0, or -1 (0x1D00 user unknown, 0x2A00 a
// failed lookup or no groups, 0x0100 no memory).
int GroupNssUserGids(const char *szName, std::vector<gid_t> *pIds);
// The same for a lookup that fills the caller's list or hash: fOut and
// fOutSet say whether the out parameter (named szOut in the log line) and
// the list it points to are given; either missing is 0x0D00.
int GroupNssUserGidsFor(const char *szName, bool fOut, bool fOutSet, const char *szOut, std::vector<gid_t> *pIds);
