// What the account families share inside: the upper-cased keys of names,
// text records of the databases, the open of a database's parts, the
// loaders of account files into a database part, the next-id counter, the
// temporary-prefix rebuild and the sync-time bookkeeping that decide when
// a database is rebuilt, the records a store puts back when it fails, and
// the writer of a dump's temporary files. Another area never includes it.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"

struct QORVUSERDB;
struct QORVGROUPDB;
struct QORVVALIDLISTFACTS;

namespace accounts
{

// The error record as it stands, put back by Restore() after a cleanup
// that may set its own: a failure keeps the cause it was first given.
class SavedError
{
  public:
    SavedError() : code_(QLIBCErrGet()), szFile_(QLIBCErrGetFile()), line_(QLIBCErrGetLine()) {}
    void Restore() const { QLIBCErrSet(code_, szFile_, line_); }

  private:
    int code_;
    const char *szFile_;
    int line_;
};

// Reads a file line by line with one growing buffer.
class LineReader
{
  public:
    explicit LineReader(FILE *fp) : fp_(fp) {}
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;
    ~LineReader();
    // The next line with its line feed (if it had one) in *pLine and its
    // length in *pcb; false at the end or on a read error (Failed()).
    bool Next(char **pLine, size_t *pcb);
    bool Failed() const;

  private:
    FILE *fp_;
    char *buf_ = nullptr;
    size_t cap_ = 0;
};

// The name upper-cased in UTF-8 (ASCII directly, the rest through ICU),
// refused like a buffer of cbBuf bytes would refuse it (0x0100). False
// with the error record set.
bool UpperName(const char *szName, size_t cbBuf, std::string *pUpper);

// Whether a text holds a byte that ends a line of a line-based file (line
// feed, carriage return): written into an account file, it would start a
// line of its own, which the file's readers take for another record.
bool HoldsLineEnd(std::string_view text);
// Whether a field of a ':'-separated account record holds ':' or a control
// character, either of which splits the record or its line.
bool HoldsColonOrControl(std::string_view text);
// Whether a line made of a name and the items of a list (a user's
// privilege line) would hold a line end.
bool LineOfListHoldsLineEnd(const char *szName, PQLIBSZLIST pList);

// Text records: keys and values stored with their NUL.
int SetText(PQLIBBDB pDb, const std::string &key, const std::string &value);
int SetText(PQLIBBDB pDb, const char *szKey, size_t cchKey, const char *szValue, size_t cchValue);
// The value of a text key without its NUL; -1 with the wrapper's code
// (0x2000 absent).
int GetText(PQLIBBDB pDb, const std::string &key, std::string *pValue);
// The name a name record is written under (the text before its first
// ':') into szName of cbName bytes; 1 when szName is null. 0 when it does
// not fit, or for a record without ':' (szName emptied, ERR_BAD_FORMAT).
int NameOfRecord(const std::string &line, char *szName, int cbName);
// Deletes a text key; an absent key is no failure. 0 or -1.
int DeleteText(PQLIBBDB pDb, const std::string &key);

// Loads the lines of a file that do not begin with '#' into a part: each
// line without its line feed under the upper-cased text before the first
// delimiter (upper-cased into cbKey bytes). A line without the delimiter
// is logged ("<file> format error, <szKind> name = ...") and skipped. 0, or
// -1 (0x0900 open, a name that cannot be upper-cased, a store, a read error).
int LoadKeyedLines(PQLIBBDB pDb, const char *szFile, const char *szDelim, size_t cbKey, const char *szKind);

// Loads a domain or directory account list into a name part: each line
// with a ':' names the account before its last ':', stored under its
// upper-cased form as szFormat ("%s" the name as written). Logs szNothing
// when no line had a ':'; records the file's time in the part. 0 or -1.
struct AccountListLog {
    const char *szOpenFailed; // "fopen(%s) failed. errno=%s" or "... %m"
    bool blErrnoText;         // the open log carries strerror (else %m)
    const char *szNothing;    // "domain user build nothing", ...
};
int LoadAccountList(PQLIBBDB pNameDb, const char *szFile, const char *szFormat, size_t cbKey,
                    const AccountListLog &log);

// Loads the domain account list szFile into a name part as
// LoadAccountList does, while the system is a domain member and its SMB
// service runs (0, nothing loaded, otherwise). 0 or -1.
int LoadDomainList(PQLIBBDB pNameDb, const char *szFile, const char *szFormat, size_t cbKey, const char *szNothing);

// Reports a failed domain or directory list build to the event log.
void ReportListBuildFailure();

// Runs the rest of the scope with effective user 0 when it is not already,
// logging a failure to switch either way and going on.
class RootEuid
{
  public:
    RootEuid();
    RootEuid(const RootEuid &) = delete;
    RootEuid &operator=(const RootEuid &) = delete;
    ~RootEuid();

  private:
    uid_t euid_;
};

// The mode a replaced file of password hashes keeps: its own permissions
// less those of others, and owner only when its group could read it (the
// new file is root's, whatever group the old one had); fallback when it
// does not exist.
mode_t KeptMode(const char *szPath, mode_t fallback);
// The same for the old file's mode.
mode_t KeptSecretMode(mode_t modeOld);

// A temporary file of a dump. Remembers the first failed write, so that a
// file cut short by a full disk is never taken for a whole one.
class TempWriter
{
  public:
    TempWriter() = default;
    TempWriter(const TempWriter &) = delete;
    TempWriter &operator=(const TempWriter &) = delete;
    ~TempWriter() { Close(); }
    // Opens szPath truncated: with fopen("w") when mode is 0, else created
    // with that mode and given it before any byte is written. False with
    // errno set when it cannot be opened.
    bool Open(const char *szPath, mode_t mode = 0);
    bool IsOpen() const { return fp_ != nullptr; }
    FILE *Stream() const { return fp_; }
    void Write(const char *p, size_t cb);
    void Write(const std::string &text) { Write(text.data(), text.size()); }
    // Writes the pieces one after the other, after what Write() gave,
    // straight from the caller's memory; *pPieces is used up.
    void WritePieces(std::vector<struct iovec> *pPieces);
    // Records a failure of a write made on Stream() by someone else.
    void NoteError(int err)
    {
        if (!err_) {
            err_ = err ? err : EIO;
        }
    }
    // Flushes and syncs: a failed write or flush is logged "fflush failed!!"
    // and sets 0x2900 (disk full) or 0x0B00; a failed sync is logged
    // "fsync() failed!!" with the same codes. 0 or -1.
    int FlushAndSync();
    // Closes; false (0x0B00 unless a code was set before) when the close failed.
    bool Close();

  private:
    FILE *fp_ = nullptr;
    int err_ = 0;
};

// A cursor walk over a part from its first record, marks skipped. Next()
// is false at the end (Ended()) or on a failure, with the error record
// set; with blLog the failures of the cursor calls are logged too.
class RecordWalk
{
  public:
    RecordWalk(PQLIBBDB pDb, bool blLog) : pDb_(pDb), blLog_(blLog) {}
    RecordWalk(const RecordWalk &) = delete;
    RecordWalk &operator=(const RecordWalk &) = delete;
    ~RecordWalk();
    bool Start();
    bool Next();
    bool Ended() const { return ended_; }
    // The key as stored (with its NUL), its text, and the value's text.
    std::string_view Key() const { return {static_cast<const char *>(pKey_), static_cast<size_t>(cbKey_)}; }
    std::string KeyText() const;
    std::string_view ValueText() const;
    const void *Value() const { return pValue_; }
    int ValueSize() const { return cbValue_; }

  private:
    PQLIBBDB pDb_;
    bool blLog_;
    void *pKey_ = nullptr;
    void *pValue_ = nullptr;
    int cbKey_ = 0;
    int cbValue_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// The local accounts in the order of their id records (rising id), each
// once, for a dump that gathers their lines with one cursor walk over each
// part: a walk reads the part's pages in order, where a keyed read per
// account and part would descend the tree again for every line. The keys
// are sorted once in the parts' key order (bytes, unsigned, a shorter key
// before its longer continuation, as std::string compares), so each walk
// is merged with them.
class IdOrderKeys
{
  public:
    explicit IdOrderKeys(bool blLog) : blLog_(blLog) {}
    // Lists the accounts the id part names. False on a walk failure.
    bool List(PQLIBBDB pIdDb);
    // Calls fn with the place in id order and the value's text of every
    // record of the part whose key is a listed account's key, as a keyed
    // read would find it (every place of a key listed twice). False on a
    // walk failure.
    bool Gather(PQLIBBDB pDb, const std::function<void(size_t, std::string_view)> &fn) const;
    size_t Count() const { return keys_.size(); }
    // False for the later places of a name listed twice: two lines of one
    // name (in any case) in the account file leave two id records naming
    // one account, which is written once, at its first place.
    bool Written(size_t i) const { return written_[i]; }
    // The upper-cased name with its NUL.
    const std::string &Key(size_t i) const { return keys_[i]; }

  private:
    bool blLog_;
    std::vector<std::string> keys_; // upper-cased names with their NUL, in id order
    std::vector<uint32_t> byKey_;   // places in keys_, in key order
    std::vector<bool> written_;
};

// Every value stored under one key of a part with duplicate keys, in
// their stored order. 0, or -1 on a read error. Moves the part's cursor.
int KeyRecords(PQLIBBDB pDb, const std::string &key, std::vector<std::string> *pValues);

// What a valid-user list depends on besides the names (QORVVALIDLISTFACTS);
// asked once per list, or once for a build that reduces many lists.
using ValidListFacts = QORVVALIDLISTFACTS;
ValidListFacts ValidListFactsGet(QORVUSERDB *pUserDB, QORVGROUPDB *pGroupDB);
// The names of the null-terminated array that exist, spelled as stored,
// each once, joined by ',' into the growing buffer *ppOut of *pcbOut bytes.
// 0, or -1 (0x0D00, 0x4000 a group without a group database, 0x0200).
int ValidUserListBuild(const char *const *apszNames, char **ppOut, size_t *pcbOut, QORVGROUPDB *pGroupDB,
                       QORVUSERDB *pUserDB, const ValidListFacts &facts);

// Calls fn with each line of szFile that does not begin with '#' (its line
// feed kept, its length in the second argument); fn returns 0 to go on or
// -1 to stop the walk with its error record. A read error is logged as
// "<szReadFailed> errno=..." (0x0A00). 0, or -1 (0x0900 open).
int ForEachDataLine(const char *szFile, const char *szReadFailed, const std::function<int(char *, size_t)> &fn);

// Cuts the line feed off a passwd or group line and finds its first three
// ':' (name:password:id: at least, so the id field has its end). False
// for a shorter line.
bool SplitIdLine(char *pLine, char **ppColon1, char **ppColon2, char **ppColon3);

// The id of the last key of an id part (cursor to the last record, marks
// skipped). 0; 1 when the part holds no id record (0xB200); -1 (0x8000
// cursor mode, 0xB200 read error, 0x4000 a key that is no number).
int LargestIdKey(PQLIBBDB pIdDb, unsigned *pId);
// The number text after "#$<szMarker>$" in szFile: of the first such line
// whose number ends in '$', else of the last one. 1 found, 0 none, -1
// (0x0900) when the file cannot be opened. Each caller reads the number
// its own way.
int IndexMarkerText(const char *szFile, const char *szMarker, std::string *pText);
// Stores the next-id counter under szKey: idIndex when blIndex (the
// marker's number, in range), else the largest id key of the part. 0, or
// -1 (as LargestIdKey; 0xB300 a failed store).
int StoreCurrentId(PQLIBBDB pIdDb, const char *szKey, int cbKey, bool blIndex, unsigned idIndex);

// What the records of a few keys were before a store changed them, for the
// way back when a later write of the store fails.
class RecordSnapshot
{
  public:
    // Remembers a name-keyed text record (or that there was none). False
    // on a read error.
    bool Text(PQLIBBDB pPart, const std::string &key);
    // Remembers every record of a key of an id part (duplicate keys), once
    // per key. False on a read error.
    bool Ids(PQLIBBDB pIdDb, const std::string &key);
    // Put the remembered records back; what cannot be is logged (the id
    // records as "restoring <szKind> record [...]").
    void RestoreTexts() const;
    void RestoreIds(const char *szKind) const;

  private:
    struct TextRecord {
        PQLIBBDB pPart;
        std::string key;
        std::optional<std::string> value;
    };
    struct IdRecords {
        PQLIBBDB pIdDb;
        std::string key;
        std::vector<std::string> values;
    };
    std::vector<TextRecord> texts_;
    std::vector<IdRecords> ids_;
};

} // namespace accounts
