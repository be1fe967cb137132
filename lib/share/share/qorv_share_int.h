// What the share operations share inside: the section line rules, the
// upper-cased keys of names, the stored form's layout, the record builder
// behind QORVShareAlloc and the unpacker, the section reader that works
// over account databases the caller already holds open, and guards for the
// lock, the databases and heap blocks. Another family never includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "qlib_lock.h"
#include "qorv_group.h"
#include "qorv_share.h"
#include "qorv_user.h"

namespace share
{

// The stored form: fourteen 32-bit words (a zero word, then the record's
// thirteen fields with the six strings as offsets from the record's start,
// the record starting at byte 4), then the strings exactly as the block
// holds them. The record in that form is the appliance's 32-bit block.
enum : uint32_t {
    PACKED_HEADER_WORDS = 14,
    PACKED_HEADER_SIZE = PACKED_HEADER_WORDS * 4, // 56
    PACKED_RECORD_FIELDS = 13 * 4,                // 52: where the strings start in the record
};
// Word indexes of the stored header.
enum : int {
    PW_ZERO = 0,
    PW_NAME = 1, // ... PW_NAME + 5: the six string offsets in field order
    PW_FTYPE = 7,
    PW_BROWSEABLE = 8,
    PW_FTPDISABLE = 9,
    PW_STATUS = 10,
    PW_TOTAL = 11, // packed length (record size plus 4)
    PW_USED = 12,  // record size
    PW_ENCKEY = 13,
};

// The six strings of a record in field order.
constexpr int kStrings = 6;
inline char **StringField(QORVSHARE *pShare, int i)
{
    char **rgpsz[kStrings] = {&pShare->szName,         &pShare->szComment,   &pShare->szPath,
                              &pShare->szInvalidUsers, &pShare->szWriteList, &pShare->szReadList};
    return rgpsz[i];
}
inline const char *StringOf(const QORVSHARE *pShare, int i)
{
    const char *rgsz[kStrings] = {pShare->szName,         pShare->szComment,   pShare->szPath,
                                  pShare->szInvalidUsers, pShare->szWriteList, pShare->szReadList};
    return rgsz[i];
}

// Builds a record block: the numbers of the template and the strings given
// (null counts as empty), packed from the end. Checks nothing.
PQORVSHARE BuildBlock(const QORVSHARE &numbers, const char *const rgszStrings[kStrings]);

// True when the text holds a byte below 0x20 other than a tab, or 0x7F:
// written into the configuration it would end the line and could start a
// section or a key of its own.
bool HasControlChar(const char *sz);

// The name upper-cased into at most cbKey bytes with the NUL (the key of
// the database). False with the error record set.
bool UpperName(const char *szName, std::string *pUpper, size_t cbKey = QORV_SHARE_KEY_SIZE);

// 1 when the line (cbLine bytes) is a section header: "[" first and "]"
// last but blanks, tabs, line feeds, carriage returns, vertical tabs and
// form feeds.
bool IsSectionHeader(const char *szLine, size_t cbLine);

class AccountDbs;
// ShareDBSetOne with the account databases of the caller's run (null: opened
// for this section alone).
int SetOne(PQORVSHAREDB pShareDB, PQLIBSZLIST pslSection, PQLIBSZHASH pshSection, const char *szName, int iSecType,
           AccountDbs *pAccounts);

// Opens the group database, then the user database, for a run of section
// reads; both close with the object. The valid-user list of a text is
// asked once per run: within it, the same text names the same accounts.
// What the lists depend on besides the names (the domain mode, the SMB
// switch, the staleness of the domain records) is read at the run's first
// list and holds for the whole run.
class AccountDbs
{
  public:
    AccountDbs() = default;
    AccountDbs(const AccountDbs &) = delete;
    AccountDbs &operator=(const AccountDbs &) = delete;
    ~AccountDbs();
    // False with 0x0900 when either did not open.
    bool Open();
    PQORVGROUPDB Group() const { return pGroupDB_; }
    PQORVUSERDB User() const { return pUserDB_; }
    // The valid-user list of a comma-separated text (QORVUserGetValidUserList2
    // with the facts of the run).
    // False when it cannot be made.
    bool ValidList(const char *szList, std::string *pValid);

  private:
    PQORVGROUPDB pGroupDB_ = nullptr;
    PQORVUSERDB pUserDB_ = nullptr;
    std::unordered_map<std::string, std::string> valid_;
    QORVVALIDLISTFACTS facts_ = {};
    bool blFacts_ = false;
};

// ShareAllocFromConf over the account databases of the caller's run.
PQORVSHARE AllocFromConf(const char *szName, PQLIBSZHASH pshSection, AccountDbs *pAccounts);

// Holds lock bits taken with QLIBCFileLock until it goes; the release's
// failure sets 0x0500 without touching the caller's result.
class Lock
{
  public:
    Lock() = default;
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    ~Lock() { Release(); }
    // False with 0x0400 when not taken within the time-out.
    bool Take(uint32_t uLock, int timeout);
    void Release();

  private:
    uint32_t uMask_ = 0;
};

// Closes the share database handle it holds when it goes.
struct Db {
    PQORVSHAREDB p = nullptr;
    Db() = default;
    explicit Db(PQORVSHAREDB pOpen) : p(pOpen) {}
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
    ~Db()
    {
        if (p) {
            QORVShareDBClose(p);
        }
    }
};

// Frees the heap block it holds (malloc family) when it goes.
template <typename T> struct Heap {
    T *p = nullptr;
    Heap() = default;
    explicit Heap(T *pBlock) : p(pBlock) {}
    Heap(const Heap &) = delete;
    Heap &operator=(const Heap &) = delete;
    ~Heap() { free(p); }
};

// Releases a record, a string list or a string hash when it goes.
struct ShareRec {
    PQORVSHARE p = nullptr;
    ShareRec() = default;
    explicit ShareRec(PQORVSHARE pShare) : p(pShare) {}
    ShareRec(const ShareRec &) = delete;
    ShareRec &operator=(const ShareRec &) = delete;
    ~ShareRec() { QORVShareFree(p); }
};
struct SzList {
    PQLIBSZLIST p = nullptr;
    explicit SzList(PQLIBSZLIST psl) : p(psl) {}
    SzList(const SzList &) = delete;
    SzList &operator=(const SzList &) = delete;
    ~SzList() { QLIBCSzListFree(p); }
};
struct SzHash {
    PQLIBSZHASH p = nullptr;
    explicit SzHash(PQLIBSZHASH psh) : p(psh) {}
    SzHash(const SzHash &) = delete;
    SzHash &operator=(const SzHash &) = delete;
    ~SzHash() { QLIBCSzHashFree(p); }
};

// Looks up a share by name under the share lock (QORVShareGet) and tells
// whether its path begins with the prefix.
int ShareOnVolumeKind(const char *szName, const char *szPrefix);
// Whether a path begins with "/volumeUSB" / "/volumeSATA".
bool IsUsbPath(const char *szPath);
bool IsSataPath(const char *szPath);

// The yes/no keys of a share section that stand for one status bit each, in
// the order a section is written.
struct StatusKey {
    const char *szKey;
    uint32_t bit;
};
inline constexpr StatusKey kStatusKeys[] = {
    {"fileindex", QORV_SHARE_STATUS_FILEINDEX},
    {"mediaindex", QORV_SHARE_STATUS_MEDIAINDEX},
    {"edit qorvacl", QORV_SHARE_STATUS_ACL},
    {"enable recycle bin", QORV_SHARE_STATUS_RECYCLE},
    {"recycle bin admin only", QORV_SHARE_STATUS_RECYCLE_ADMIN},
    {"hide unreadable", QORV_SHARE_STATUS_HIDE_UNREADABLE},
};

} // namespace share
