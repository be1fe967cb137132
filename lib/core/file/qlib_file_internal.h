// What the key=value, section and line files share: whole-line reading,
// the safe rewrite through a temporary file beside the target, and the
// creation of a file that does not exist yet.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "qlib_guard.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"

namespace qlibfile
{

// Owners of a work list or hash; the functions that grow them update .p.
struct SzList {
    PQLIBSZLIST p;
    explicit SzList(PQLIBSZLIST psl) : p(psl) {}
    ~SzList() { QLIBCSzListFree(p); }
    SzList(const SzList &) = delete;
    SzList &operator=(const SzList &) = delete;
};
struct SzHash {
    PQLIBSZHASH p;
    explicit SzHash(PQLIBSZHASH psh) : p(psh) {}
    ~SzHash() { QLIBCSzHashFree(p); }
    SzHash(const SzHash &) = delete;
    SzHash &operator=(const SzHash &) = delete;
};

// Who may put names in the folder of a configuration file. Only root (or
// this process's user) may change names in /etc: a link there is root's
// own and may be meant. In "/tmp" or a share any local user may have put a
// link, a hard link or a file of its own at the name before root comes.
enum class FolderKind {
    kRootOnly,  // no one else may add, replace or remove its names
    kShared,    // others may: its folder, or a folder above it whose name
                // they can replace, may be written by them
    kUntrusted, // the path runs through a link others could have put there
};
// Judges the folder of szPath, walking the path from its start.
FolderKind FolderOf(const char *szPath);
// Root's names are trusted by every process, another user's only by that
// user's own processes.
bool IsOwnUser(uid_t uid);

// What stands at the name of a file that is to be opened.
enum class Found {
    kOwn,     // the file, opened
    kMissing, // nothing
    kForeign, // in a folder others can write, something that is no file of
              // root's own (a link, a hard link, another user's file or
              // folder): refused, never read or written, and logged
    kError,   // the open failed otherwise (errno)
};

// Opens an existing file as a stream of szMode ("r", "r+", "a+") over
// open(2) flags (O_RDONLY, O_RDWR, O_RDWR | O_APPEND). In a folder only
// root may write, as fopen() does; in another one only a regular file of
// root's (or this process's user) with one link, never through a link.
// The stream is closed on exec; null with *pFound telling why.
FilePtr OpenExisting(const char *szPath, int flags, const char *szMode, Found *pFound);

// Opens a file for reading, closed on exec; null with errno on failure. In
// a folder others can write, a name that is no file of root's own is
// refused with a log line (errno EPERM, ELOOP or EMLINK).
FILE *OpenForReading(const char *szPath);

// Reads the whole of fp, a stream not read from yet, into text: unbuffered,
// in one request when the file holds the cbExpected bytes it had (its size
// from fstat), so a configuration file costs one read. False on a read error.
bool ReadAll(FILE *fp, size_t cbExpected, std::string &text);

// A stream buffer large enough for a configuration file in one write,
// rather than one per block of the file system. Declare it before the
// stream it serves: the stream must be closed first.
struct StreamBuffer {
    std::unique_ptr<char[]> p;
    // Gives fp a buffer of cb bytes (64 KiB at most) before its first write.
    void Attach(FILE *fp, size_t cb);
};

// Creates a file that does not exist and opens it for writing. A file that
// exists is never opened this way, so an existing file that merely could
// not be read is not emptied. Null with errno on failure (EEXIST when the
// file appeared meanwhile).
FILE *CreateMissing(const char *szPath);

// Closes a stream that was written to; a failed close may have lost what
// was still buffered. 0, or -1 with 0x0B00.
int CloseWritten(FilePtr fp);

// Creates a file that does not exist with what fnWrite puts in it (0, or
// -1 after setting the error record) and closes it. 1 when written; -2,
// with nothing set, when the file appeared meanwhile; otherwise -1 after
// setting the error record.
int WriteMissing(const char *szPath, const std::function<int(FILE *)> &fnWrite);

// Puts a new file with what fnWrite writes in place of a name refused as
// foreign (Found::kForeign), as though nothing stood there: through the
// safe rewrite's temporary file and rename(), which never follows a link;
// an empty folder in its place is removed first. 1, or -1 after setting
// the error record.
int ReplaceForeign(const char *szPath, const std::function<int(FILE *)> &fnWrite);

// Opens a file for its rewrite into fpOld (0). Only a file that does not
// exist is created instead, through WriteMissing (1), and a name refused as
// foreign is replaced through ReplaceForeign (1); one that exists but
// cannot be read is left as it is. -1 after setting the error record.
int OpenOrCreate(const char *szPath, FilePtr &fpOld, const std::function<int(FILE *)> &fnWrite);

// Reads whole lines (no length limit) with their line feed.
class LineReader
{
  public:
    explicit LineReader(FILE *fp) : fp_(fp) {}
    ~LineReader() { free(buf_); }
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line; false at the end of the file or on a read error.
    bool Next();
    char *Line() const { return buf_; }
    size_t Length() const { return cb_; }
    std::string_view View() const { return {buf_, cb_}; }
    // The line as a C text (up to its first NUL byte).
    std::string_view Text() const;
    // True when reading stopped on an error rather than the end.
    bool Failed() const { return ferror(fp_) != 0; }
    // True when lines were read and the last one lacks its line feed.
    bool LastLineUnterminated() const { return nLines_ > 0 && !endedWithNewline_; }
    // True when lines were read and the last one ends with its line feed.
    bool LastLineTerminated() const { return nLines_ > 0 && endedWithNewline_; }

  private:
    FILE *fp_;
    char *buf_ = nullptr;
    size_t cap_ = 0;
    size_t cb_ = 0;
    size_t nLines_ = 0;
    bool endedWithNewline_ = false;
};

// The checks before a file is rewritten: its status can be read (0x2700)
// and it is no folder (0x0900). -1 after setting the error record.
int CheckRewritable(FILE *fpOld, struct stat *pst);

// The safe rewrite: the new content goes to "<file>.XXXXXX" in the same
// folder, which is synced, given the old file's owner and mode and renamed
// over the file. Until Commit() succeeds the old file is untouched, and the
// temporary file is removed on every way out.
class SafeRewrite
{
  public:
    SafeRewrite() = default;
    ~SafeRewrite();
    SafeRewrite(const SafeRewrite &) = delete;
    SafeRewrite &operator=(const SafeRewrite &) = delete;

    // Starts the rewrite of szPath, whose old content is open as fpOld: a
    // temporary file beside it with the old file's owner and mode (with
    // fpOld null the file is new: mode 0644, the process's owner).
    // -1 after setting the error record (0x2700, 0x0900, 0x0B00).
    int Begin(const char *szPath, FILE *fpOld);
    // The new file takes the place of a name refused as foreign: an empty
    // folder standing there is removed before the rename.
    void ReplacesForeign() { replacesForeign_ = true; }
    FILE *Out() const { return fpTmp_; }
    // The old file's size when Begin() looked (0 for a new file).
    size_t OldSize() const { return cbOld_; }
    // Writes bytes or one formatted key/value line; -1 with 0x0B00.
    int Write(std::string_view text);
    int WritePair(const char *szFormat, const char *szKey, const char *szValue);
    // Flush, fsync, close (0x0B00) and rename (0x2800).
    int Commit();

  private:
    std::string path_;
    std::string tmpPath_;
    StreamBuffer buf_; // before fpTmp_: the stream is closed first
    FILE *fpTmp_ = nullptr;
    size_t cbOld_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    mode_t mode_ = 0644;
    bool replacesForeign_ = false;
};

// Drops through the safe rewrite every line fnMatch picks (given the reader
// at the line). The number dropped; 0 with 0x2000 when none was, the file
// left untouched; -1 after setting the error record, or with the record as
// it was when the file cannot be opened.
int RemoveMatchingLines(const char *szPath, const std::function<bool(const LineReader &)> &fnMatch);

// Writes bytes or one formatted key/value line to a stream; -1 with 0x0B00.
int WriteText(FILE *fp, std::string_view text);
int WritePair(FILE *fp, const char *szFormat, const char *szKey, const char *szValue);

// Flushes a stream and syncs it to disk; -1 with 0x0B00.
int FlushAndSync(FILE *fp);

// QLIBCFileLineKeyMatch on a copy of a line. A line that does not hold the
// key's text anywhere cannot match and is not copied.
bool LineHasKey(std::string_view line, const char *szKey);

// The number (from 1) of the first line of fp matching szPattern as
// QLIBCFileLineMatch sees it, or of the last with QLIB_LINE_LAST in flags;
// 0 when none matches, -1 with 0x0A00 when reading fails. Reads from where
// the stream stands.
long MatchingLineNumber(FILE *fp, const char *szPattern, int flags);

// Trims a text with the configuration readers' rule (QLIBCStrTrimSpace).
std::string Trimmed(std::string_view text);

// A text written on a line of a configuration file must not end that line
// early: a line feed or carriage return in a key, section name or value
// would let it forge lines (keys, sections, accounts) of its own. True when
// the text holds neither.
bool StaysOnLine(std::string_view text);
// Refuses a text that would end its line (szWhat names it in the log line):
// 0, or -1 with 0x0D00. A null text passes; the callers check for it.
int RequireOneLine(const char *szText, const char *szWhat);
// The same for every key and value of a hash (a null hash passes).
int RequireOneLinePairs(PQLIBSZHASH psh);

// Logs a failed argument condition as the core library does, sets 0x0D00
// and returns failValue from the calling function.
#define QLIB_FILE_REQUIRE(cond, szCondition, failValue)                                                                \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            QLIB_LOG_INVALID_ARG((szCondition), 0);                                                                    \
            QLIB_ERR_SET(ERR_BAD_PARAMETER);                                                                           \
            return failValue;                                                                                          \
        }                                                                                                              \
    } while (0)

// Copies a value with its NUL into a caller's buffer; -1 with 0x0100 when
// it does not fit (the buffer is then not written).
int CopyOut(std::string_view value, char *szBuf, int cbBuf);

} // namespace qlibfile
