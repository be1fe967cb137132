// What the account families share inside: name keys, text records, the
// open of the parts, the account-file loaders, the next-id counter, the
// temporary-prefix rebuild, the sync-time bookkeeping, the records a store
// puts back and the dump's temporary files.
#include "qorv_accounts_int.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qlib_utf8.h"
#include "qorv_user.h"
#include "qorv_win.h"

namespace accounts
{

// Frees the one buffer getline() grew over all lines; free() of a null pointer, for a reader that
// never read, does nothing.
LineReader::~LineReader()
{
    free(buf_);
}

bool LineReader::Next(char **pLine, size_t *pcb)
{
    // Cleared so that a caller logging errno or %m after Failed() sees this read's error and not
    // one left by an earlier call.
    errno = 0;
    // getline() reuses and grows buf_ and cap_: the line handed out stays valid only until the
    // next call, and cb counts every byte, so a NUL inside the line does not shorten it.
    ssize_t cb = getline(&buf_, &cap_, fp_);
    // getline() returns -1 both at end of file and on a read error; Failed() tells the two apart.
    if (cb < 0) {
        return false;
    }
    *pLine = buf_;
    *pcb = static_cast<size_t>(cb);
    return true;
}

bool LineReader::Failed() const
{
    // ferror() is set only by a failed read, never by reaching the end.
    return ferror(fp_) != 0;
}

bool HoldsLineEnd(std::string_view text)
{
    // A const char * argument becomes a string_view through strlen(), so only the text before its
    // first NUL is checked.
    return text.find_first_of("\n\r") != std::string_view::npos;
}

bool HoldsColonOrControl(std::string_view text)
{
    // Read as unsigned char so UTF-8 bytes of 0x80 and up pass; below 0x20 covers tab, line feed
    // and carriage return, and 0x7F is DEL.
    for (unsigned char c : text) {
        if (c == ':' || c < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

bool LineOfListHoldsLineEnd(const char *szName, PQLIBSZLIST pList)
{
    bool blLineEnd = HoldsLineEnd(szName);
    // Stops at the first hit; a null list checks the name alone. Example: name "bob", items "ftp"
    // and "a\nb" gives true at the second item.
    for (int i = 0; pList && i < static_cast<int>(pList->nItem) && !blLineEnd; ++i) {
        blLineEnd = HoldsLineEnd(QLIBCSzListGet(pList, i));
    }
    return blLineEnd;
}

bool UpperName(const char *szName, size_t cbBuf, std::string *pUpper)
{
    size_t cch = strlen(szName);
    bool blAscii = true;
    // Any byte of 0x80 or more sends the name through the UTF-8 upper-casing below.
    for (size_t i = 0; i < cch && blAscii; ++i) {
        blAscii = static_cast<unsigned char>(szName[i]) < 0x80;
    }
    if (blAscii) {
        // The root locale's full upper-casing of ASCII is exactly A to Z.
        if (cch + 1 > cbBuf) {
            QLIB_ERR_SET(ERR_BUFFER_SIZE);
            return false;
        }
        pUpper->assign(szName, cch);
        for (char &c : *pUpper) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return true;
    }
    // A first call with no buffer, whose result the code takes as the length of the upper-cased
    // text.
    int cchUpper = QLIBCUnicodeUTF8StrUpper(szName, nullptr, 0);
    if (cchUpper < 0) {
        return false;
    }
    if (static_cast<size_t>(cchUpper) + 1 > cbBuf) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return false;
    }
    // One byte more than the text so the call has room for its NUL; the resize below drops it
    // again.
    pUpper->assign(static_cast<size_t>(cchUpper) + 1, '\0');
    // A second result that differs from the first length is treated as a failure.
    if (QLIBCUnicodeUTF8StrUpper(szName, pUpper->data(), cchUpper + 1) != cchUpper) {
        return false;
    }
    pUpper->resize(static_cast<size_t>(cchUpper));
    return true;
}

int SetText(PQLIBBDB pDb, const char *szKey, size_t cchKey, const char *szValue, size_t cchValue)
{
    // Both sizes add 1 so the NUL is stored too. Example: key "BOB" is stored as 4 bytes.
    return QLIBCBdbSet(pDb, szKey, static_cast<int>(cchKey + 1), szValue, static_cast<int>(cchValue + 1));
}

int SetText(PQLIBBDB pDb, const std::string &key, const std::string &value)
{
    return SetText(pDb, key.c_str(), key.size(), value.c_str(), value.size());
}

int GetText(PQLIBBDB pDb, const std::string &key, std::string *pValue)
{
    void *pBuf = nullptr;
    int cbBuf = 0;
    // Looked up with its NUL, as SetText() stored it; the buffer is freed on failure as well.
    if (QLIBCBdbGet(pDb, key.c_str(), static_cast<int>(key.size() + 1), &pBuf, &cbBuf) != 0) {
        QLIBCBdbFree(pBuf);
        return -1;
    }
    // Stored with its NUL; a value without one is taken as it is.
    const char *p = static_cast<const char *>(pBuf);
    // strnlen() is bounded by the stored size, so a value without a NUL is not read past its end.
    pValue->assign(p, strnlen(p, static_cast<size_t>(cbBuf)));
    QLIBCBdbFree(pBuf);
    return 0;
}

int NameOfRecord(const std::string &line, char *szName, int cbName)
{
    if (!szName) {
        return 1;
    }
    size_t pos = line.find(':');
    if (pos == std::string::npos) {
        if (cbName > 0) {
            szName[0] = '\0';
        }
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return 0;
    }
    // The name and its NUL must fit: with cbName 4, "bob:" (pos 3) fits and "bobby:" (pos 5) gives
    // 0, leaving szName untouched and no error set.
    if (pos >= static_cast<size_t>(cbName)) {
        return 0;
    }
    memcpy(szName, line.data(), pos);
    szName[pos] = '\0';
    return 1;
}

int DeleteText(PQLIBBDB pDb, const std::string &key)
{
    // A key that is already absent counts as deleted, so deleting twice is no failure.
    if (QLIBCBdbDelete(pDb, key.c_str(), static_cast<int>(key.size() + 1)) != 0 && QLIBCErrGet() != ERR_NOT_FOUND) {
        return -1;
    }
    return 0;
}

int LoadKeyedLines(PQLIBBDB pDb, const char *szFile, const char *szDelim, size_t cbKey, const char *szKind)
{
    std::string key;
    // key lives outside the callback so its buffer is reused from line to line.
    return ForEachDataLine(szFile, "Fail to read the end of the file.", [&](char *pLine, size_t cb) {
        // Only a line feed is cut: the stored value holds no line feed, while a carriage return
        // stays.
        if (cb > 0 && pLine[cb - 1] == '\n') {
            pLine[--cb] = '\0';
        }
        // strcspn() stops at the first byte that is any of the delimiters; reaching the NUL means
        // the line holds none.
        size_t cchName = strcspn(pLine, szDelim);
        if (pLine[cchName] == '\0') {
            QLIB_LOGERR("%s format error, %s name = %s", szFile, szKind, pLine);
            return 0;
        }
        std::string name(pLine, cchName);
        if (!UpperName(name.c_str(), cbKey, &key)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", name.c_str());
            return -1;
        }
        // The value stored is the whole line, name and delimiter included, up to its first NUL.
        if (SetText(pDb, key.c_str(), key.size(), pLine, strlen(pLine)) != 0) {
            QLIB_LOGERR("QLIBCBdbSet() failed! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
        return 0;
    });
}

int LoadAccountList(PQLIBBDB pNameDb, const char *szFile, const char *szFormat, size_t cbKey, const AccountListLog &log)
{
    // "e" opens the file close-on-exec.
    FilePtr file(fopen(szFile, "re"));
    if (!file) {
        // Saved before logging can change errno; the %m path puts it back just before the log.
        int err = errno;
        if (log.blErrnoText) {
            QLIB_LOGERR("fopen(%s) failed. errno=%s", szFile, strerror(err));
        } else {
            errno = err;
            QLIB_LOGERR("fopen(%s) failed. %m", szFile);
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    LineReader reader(file.get());
    char *pLine = nullptr;
    size_t cb = 0;
    int nNames = 0;
    std::string key;
    std::string value;
    while (reader.Next(&pLine, &cb)) {
        // The last ':' ends the name, so a name holding ':' keeps it; the line feed after that
        // colon is dropped along with the rest.
        char *pColon = strrchr(pLine, ':');
        if (!pColon) {
            continue;
        }
        // Counts every line with a ':', whether or not its store succeeds.
        ++nNames;
        *pColon = '\0';
        if (!UpperName(pLine, cbKey, &key)) {
            QLIB_LOGERR("QLIBCUnicodeUTF8StrUpper failed [%s]", pLine);
            return -1;
        }
        // The format holds one "%s" for the name: the records of the
        // domain and directory accounts.
        const char *pPct = strstr(szFormat, "%s");
        // Only the first "%s" is replaced and the rest of the format is copied byte for byte.
        // Example: format "x:%s:y" with name "bob" gives "x:bob:y".
        value.assign(szFormat, static_cast<size_t>(pPct - szFormat));
        value += pLine;
        value += pPct + 2;
        if (SetText(pNameDb, key, value) != 0) {
            QLIB_LOGERR("QLIBCBdbSet() failed! qorverr=0x%04X", QLIBCErrGet());
            return -1;
        }
    }
    // Checked after the loop, since Next() is false both at the end and on a read error.
    if (reader.Failed()) {
        QLIB_LOGERR("feof failed. errno=%d/%m", errno);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    // An empty list is only logged: the load still records the file's time and returns 0.
    if (nNames == 0) {
        QLIB_LOGERR("%s", log.szNothing);
    }
    QLIBCBdbFileSyncTimeSet(pNameDb, szFile);
    return 0;
}

int LoadDomainList(PQLIBBDB pNameDb, const char *szFile, const char *szFormat, size_t cbKey, const char *szNothing)
{
    char szDomain[256];
    int blMember = 0;
    int blSamba = 0;
    // A failed query is treated like a system outside a domain: nothing is loaded and 0 is
    // returned.
    if (WINIQuery1(szDomain, sizeof(szDomain), &blMember, &blSamba) != 0 || !blSamba || !blMember) {
        return 0;
    }
    // The errno text variant: an open failure is logged with strerror().
    const AccountListLog log = {"fopen(%s) failed. errno=%s", true, szNothing};
    return LoadAccountList(pNameDb, szFile, szFormat, cbKey, log);
}

void ReportListBuildFailure()
{
    // The command's result is not checked, so reporting never changes the caller's outcome.
    QLIBCProcSystem("/usr/qorv/bin/qorvlogset1 sys err 0x1180050A");
}

// The old effective uid is kept for the destructor; a failed switch is only logged and the scope
// runs with the old uid.
RootEuid::RootEuid() : euid_(geteuid())
{
    if (euid_ != 0 && seteuid(0) != 0) {
        QLIB_LOGERR("Fail to seteuid(0).");
    }
}

RootEuid::~RootEuid()
{
    // Switches back only when the uid changed, so after a failed seteuid(0) nothing is done.
    if (geteuid() != euid_ && seteuid(euid_) != 0) {
        QLIB_LOGERR("Fail to seteuid(%u).", static_cast<unsigned>(euid_));
    }
}

mode_t KeptMode(const char *szPath, mode_t fallback)
{
    struct stat st;
    // A path that cannot be stat()ed, missing or not, gets the fallback.
    if (stat(szPath, &st) != 0) {
        return fallback;
    }
    return KeptSecretMode(st.st_mode);
}

mode_t KeptSecretMode(mode_t modeOld)
{
    // 07770 keeps the special bits, owner and group and clears others. Examples: 0604 gives 0600,
    // 0620 stays 0620, and 04750 has group read and gives 0600.
    mode_t mode = modeOld & 07770;
    return (mode & S_IRGRP) != 0 ? 0600 : mode;
}

bool TempWriter::Open(const char *szPath, mode_t mode)
{
    // Closing first keeps a reopen from leaking the old stream; err_ is cleared so the new file
    // starts without the old failure.
    Close();
    err_ = 0;
    if (mode == 0) {
        // fopen() gives a new file 0666 less the umask and leaves an existing file's mode alone.
        fp_ = fopen(szPath, "we");
        return fp_ != nullptr;
    }
    FdGuard fd(open(szPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    // An existing file keeps its old mode through the open; the umask may
    // have narrowed a new one.
    if (fd.fd < 0 || fchmod(fd.fd, mode) != 0) {
        return false;
    }
    // "w" does not truncate again; O_TRUNC already did.
    fp_ = fdopen(fd.fd, "w");
    if (!fp_) {
        return false;
    }
    // The stream now owns the descriptor and fclose() in Close() releases it.
    fd.fd = -1;
    return true;
}

void TempWriter::Write(const char *p, size_t cb)
{
    // After the first failure later writes are dropped, so FlushAndSync() reports the first errno.
    if (fp_ && !err_ && cb > 0 && fwrite(p, 1, cb, fp_) != cb) {
        NoteError(errno);
    }
}

void TempWriter::WritePieces(std::vector<struct iovec> *pPieces)
{
    if (!fp_ || err_) {
        return;
    }
    // Bytes that Write() left in the stdio buffer go out first; without the flush the pieces would
    // land before them.
    if (fflush(fp_) != 0) {
        NoteError(errno);
        return;
    }
    std::vector<struct iovec> &pieces = *pPieces;
    size_t i = 0;
    while (i < pieces.size()) {
        // At most IOV_MAX pieces per call; an EINTR retries the same pieces.
        ssize_t cb = writev(fileno(fp_), &pieces[i], static_cast<int>(std::min<size_t>(pieces.size() - i, IOV_MAX)));
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes is taken as EIO so the loop cannot spin without progress.
        if (cb <= 0) {
            NoteError(cb < 0 ? errno : EIO);
            return;
        }
        // A short write ends inside a piece: the rest of it goes next.
        auto done = static_cast<size_t>(cb);
        // Skips the pieces written whole. Example: lengths 5, 3, 4 and cb 7 skip the first (done
        // 2) and leave the second as its last 1 byte.
        for (; i < pieces.size() && done >= pieces[i].iov_len; ++i) {
            done -= pieces[i].iov_len;
        }
        if (done > 0) {
            pieces[i].iov_base = static_cast<char *>(pieces[i].iov_base) + done;
            pieces[i].iov_len -= done;
        }
    }
}

int TempWriter::FlushAndSync()
{
    if (!fp_) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // ferror() also catches a failed write made through Stream() that no one noted.
    if (!err_ && (fflush(fp_) != 0 || ferror(fp_))) {
        NoteError(errno);
    }
    if (err_) {
        // Set so the %m of the log names the first failure, not the flush's.
        errno = err_;
        QLIB_LOGERR("fflush failed!! errno=%d/%m", err_);
        QLIB_ERR_SET(err_ == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
        return -1;
    }
    // Synced so the bytes are on the disk, not only in the kernel's cache, before 0 is returned.
    if (fsync(fileno(fp_)) != 0) {
        int err = errno;
        NoteError(err);
        QLIB_LOGERR("fsync() failed!! errno=%d/%m", err);
        QLIB_ERR_SET(err == ENOSPC ? ERR_NO_SPACE : ERR_WRITE);
        return -1;
    }
    return 0;
}

bool TempWriter::Close()
{
    if (!fp_) {
        return true;
    }
    // fp_ is cleared even when fclose() fails, so the destructor does not close it again.
    bool ok = fclose(fp_) == 0;
    fp_ = nullptr;
    if (!ok && !err_) {
        // A failure with errno 0 is kept as EIO; the error record is set only when no earlier
        // failure was noted.
        err_ = errno ? errno : EIO;
        QLIB_ERR_SET(ERR_WRITE);
    }
    return ok;
}

RecordWalk::~RecordWalk()
{
    // The key and value buffers every Next() passes back to the cursor call are freed once, here.
    QLIBCBdbFree(pKey_);
    QLIBCBdbFree(pValue_);
}

bool RecordWalk::Start()
{
    // The first Next() reads in FIRST mode and only then switches to NEXT, so the first record is
    // not skipped.
    if (QLIBCBdbCursorSetType(pDb_, QLIB_BDB_CURSOR_FIRST) != 0) {
        if (blLog_) {
            QLIB_LOGERR("QLIBCBdbCursorSetType() failed, qorverr=0x%04X", QLIBCErrGet());
        }
        return false;
    }
    return true;
}

bool RecordWalk::Next()
{
    if (QLIBCBdbCursorGet(pDb_, 1, &pKey_, &cbKey_, &pValue_, &cbValue_) != 0) {
        // Only ERR_DB_END counts as the end, so a caller can tell a finished walk from a failed
        // one.
        ended_ = QLIBCErrGet() == ERR_DB_END;
        if (!ended_ && blLog_) {
            QLIB_LOGERR("QLIBCBdbCursorGet() failed! qorverr=0x%04X", QLIBCErrGet());
        }
        return false;
    }
    if (!started_ && QLIBCBdbCursorSetType(pDb_, QLIB_BDB_CURSOR_NEXT) != 0) {
        if (blLog_) {
            QLIB_LOGERR("QLIBCBdbCursorSetType() failed. qorverr=0x%04X", QLIBCErrGet());
        }
        return false;
    }
    started_ = true;
    return true;
}

std::string RecordWalk::KeyText() const
{
    const char *p = static_cast<const char *>(pKey_);
    // Bounded by the stored size; unlike Key(), the text has no NUL.
    return std::string(p, strnlen(p, static_cast<size_t>(cbKey_)));
}

std::string_view RecordWalk::ValueText() const
{
    const char *p = static_cast<const char *>(pValue_);
    return {p, strnlen(p, static_cast<size_t>(cbValue_))};
}

bool IdOrderKeys::List(PQLIBBDB pIdDb)
{
    RecordWalk walk(pIdDb, blLog_);
    if (!walk.Start()) {
        return false;
    }
    while (walk.Next()) {
        // An id record's value is the account's name; the name becomes the key.
        std::string key(walk.ValueText());
        if (AccountTypeOfName(key.c_str()) == QORV_ACCOUNT_LOCAL) {
            // Looked up with its NUL, as the parts store it.
            key += '\0';
            keys_.push_back(std::move(key));
        }
    }
    if (!walk.Ended()) {
        return false;
    }
    // byKey_ starts as 0..n-1 and is stable-sorted by key, so equal keys keep id order and the
    // first of them stays written. Example: keys BOB, AL, BOB give byKey_ 1, 0, 2 and written_[2]
    // false.
    byKey_.resize(keys_.size());
    for (uint32_t i = 0; i < byKey_.size(); ++i) {
        byKey_[i] = i;
    }
    std::stable_sort(byKey_.begin(), byKey_.end(), [this](uint32_t a, uint32_t b) { return keys_[a] < keys_[b]; });
    written_.assign(keys_.size(), true);
    for (size_t i = 1; i < byKey_.size(); ++i) {
        if (keys_[byKey_[i]] == keys_[byKey_[i - 1]]) {
            written_[byKey_[i]] = false;
        }
    }
    return true;
}

bool IdOrderKeys::Gather(PQLIBBDB pDb, const std::function<void(size_t, std::string_view)> &fn) const
{
    RecordWalk walk(pDb, blLog_);
    if (!walk.Start()) {
        return false;
    }
    size_t j = 0;
    // A merge: the walk rises in key order, and j moves past listed keys smaller than the record's
    // key.
    while (j < byKey_.size() && walk.Next()) {
        std::string_view key = walk.Key();
        while (j < byKey_.size() && std::string_view(keys_[byKey_[j]]) < key) {
            ++j;
        }
        // k leaves j where it is, so each record of a duplicate key reaches every place of that
        // key; fn gets the place in id order, byKey_[k].
        for (size_t k = j; k < byKey_.size() && std::string_view(keys_[byKey_[k]]) == key; ++k) {
            fn(byKey_[k], walk.ValueText());
        }
    }
    // Stopped early once every account was passed: the rest is no one's.
    return j >= byKey_.size() || walk.Ended();
}

int KeyRecords(PQLIBBDB pDb, const std::string &key, std::vector<std::string> *pValues)
{
    pValues->clear();
    size_t cbKey = key.size() + 1;
    // A heap copy handed to the cursor call by address and freed with QLIBCBdbFree() at the end,
    // as the returned key is.
    void *pKey = malloc(cbKey);
    if (!pKey) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(pKey, key.c_str(), cbKey);
    int cbKeyBuf = static_cast<int>(cbKey);
    void *pValue = nullptr;
    int cbValue = 0;
    int ret = 0;
    // Positions at the first key not below the one given, which may be a larger key.
    QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_SET_RANGE);
    for (;;) {
        if (QLIBCBdbCursorGet(pDb, 0, &pKey, &cbKeyBuf, &pValue, &cbValue) != 0) {
            // Reaching the part's end, after matches or none, is no failure.
            ret = QLIBCErrGet() == ERR_DB_END ? 0 : -1;
            break;
        }
        // Stops at the first record of another key. Example: for key "BOB" (4 bytes) a record
        // under "BOBBY" (6 bytes) ends the loop.
        if (static_cast<size_t>(cbKeyBuf) != cbKey || memcmp(pKey, key.c_str(), cbKey) != 0) {
            break;
        }
        const char *p = static_cast<const char *>(pValue);
        pValues->emplace_back(p, strnlen(p, static_cast<size_t>(cbValue)));
        QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_NEXT);
    }
    // However the loop ended, the cursor is left in NEXT mode.
    QLIBCBdbCursorSetType(pDb, QLIB_BDB_CURSOR_NEXT);
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return ret;
}

int ForEachDataLine(const char *szFile, const char *szReadFailed, const std::function<int(char *, size_t)> &fn)
{
    FilePtr file(fopen(szFile, "re"));
    if (!file) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    LineReader reader(file.get());
    char *pLine = nullptr;
    size_t cb = 0;
    while (reader.Next(&pLine, &cb)) {
        // Only a '#' in the first byte marks a comment; an indented '#' line and an empty line
        // reach fn.
        if (pLine[0] == '#') {
            continue;
        }
        // Any nonzero result of fn stops the walk with fn's error record.
        if (fn(pLine, cb) != 0) {
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_LOGERR("%s errno=%d/%m", szReadFailed, errno);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return 0;
}

bool SplitIdLine(char *pLine, char **ppColon1, char **ppColon2, char **ppColon3)
{
    // Everything from the first line feed on is cut. Example: "bob:x:1000:100:" gives colons at
    // offsets 3, 5 and 10.
    char *pLf = strchr(pLine, '\n');
    if (pLf) {
        *pLf = '\0';
    }
    *ppColon1 = strchr(pLine, ':');
    *ppColon2 = *ppColon1 ? strchr(*ppColon1 + 1, ':') : nullptr;
    *ppColon3 = *ppColon2 ? strchr(*ppColon2 + 1, ':') : nullptr;
    // Fewer than three colons gives false, with the later pointers null.
    return *ppColon3 != nullptr;
}

int LargestIdKey(PQLIBBDB pIdDb, unsigned *pId)
{
    if (QLIBCBdbCursorSetType(pIdDb, QLIB_BDB_CURSOR_LAST) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    void *pKey = nullptr;
    void *pValue = nullptr;
    int cbKey = 0;
    int cbValue = 0;
    int ret = QLIBCBdbCursorGet(pIdDb, 1, &pKey, &cbKey, &pValue, &cbValue);
    if (ret != 0) {
        // Both an empty part (1) and a read failure (-1) leave ERR_DB_READ; only the return value
        // tells them apart.
        ret = QLIBCErrGet() == ERR_DB_END ? 1 : -1;
        QLIB_ERR_SET(ERR_DB_READ);
    } else {
        const char *szKey = static_cast<const char *>(pKey);
        // Cleared so a range error of strtoul() is seen; the limit check also matters where
        // unsigned long is 64 bits.
        errno = 0;
        char *pEnd = nullptr;
        unsigned long ulId = strtoul(szKey, &pEnd, 10);
        if (errno != 0 || pEnd == szKey || ulId > UINT32_MAX) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            ret = -1;
        } else {
            *pId = static_cast<unsigned>(ulId);
        }
    }
    QLIBCBdbFree(pKey);
    QLIBCBdbFree(pValue);
    return ret;
}

int IndexMarkerText(const char *szFile, const char *szMarker, std::string *pText)
{
    FilePtr file(fopen(szFile, "re"));
    if (!file) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // With szMarker "X", a line must hold "#$X$" after its first '#'.
    const std::string marker = std::string("#$") + szMarker + "$";
    LineReader reader(file.get());
    char *pLine = nullptr;
    size_t cb = 0;
    int found = 0;
    while (reader.Next(&pLine, &cb)) {
        const char *pHash = strchr(pLine, '#');
        if (!pHash || strncmp(pHash, marker.c_str(), marker.size()) != 0) {
            continue;
        }
        // strtoul() ends where the callers' own number readers end.
        const char *szNumber = pHash + marker.size();
        char *pEnd = nullptr;
        (void)strtoul(szNumber, &pEnd, 10);
        pText->assign(szNumber, static_cast<size_t>(pEnd - szNumber));
        found = 1;
        if (*pEnd == '$') {
            break;
        }
    }
    return found;
}

int StoreCurrentId(PQLIBBDB pIdDb, const char *szKey, int cbKey, bool blIndex, unsigned idIndex)
{
    // With blIndex the part is not read at all.
    unsigned idCurrent = idIndex;
    if (!blIndex && LargestIdKey(pIdDb, &idCurrent) != 0) {
        return -1;
    }
    // The counter is stored as 4 binary bytes, not as text with a NUL like the SetText() records.
    int32_t value = static_cast<int32_t>(idCurrent);
    if (QLIBCBdbSet(pIdDb, szKey, cbKey, &value, sizeof(value)) != 0) {
        QLIB_ERR_SET(ERR_DB_WRITE);
        return -1;
    }
    return 0;
}

bool RecordSnapshot::Text(PQLIBBDB pPart, const std::string &key)
{
    std::string value;
    // An absent key is remembered as no value, so the restore deletes what the store created.
    if (GetText(pPart, key, &value) == 0) {
        texts_.push_back({pPart, key, value});
    } else if (QLIBCErrGet() == ERR_NOT_FOUND) {
        texts_.push_back({pPart, key, std::nullopt});
    } else {
        return false;
    }
    return true;
}

bool RecordSnapshot::Ids(PQLIBBDB pIdDb, const std::string &key)
{
    // The first snapshot of a key, taken before any change, is the one kept.
    for (const auto &r : ids_) {
        if (r.pIdDb == pIdDb && r.key == key) {
            return true;
        }
    }
    std::vector<std::string> values;
    if (KeyRecords(pIdDb, key, &values) != 0) {
        return false;
    }
    ids_.push_back({pIdDb, key, values});
    return true;
}

void RecordSnapshot::RestoreTexts() const
{
    for (const auto &t : texts_) {
        // A key without a value is deleted; one with a value is written back.
        int ret = t.value ? SetText(t.pPart, t.key, *t.value) : DeleteText(t.pPart, t.key);
        if (ret != 0) {
            QLIB_LOGERR("restoring [%s] failed. qorverr=0x%04X", t.key.c_str(), QLIBCErrGet());
        }
    }
}

void RecordSnapshot::RestoreIds(const char *szKind) const
{
    for (const auto &r : ids_) {
        // Every record of the key is deleted first, then each value added back in its stored
        // order; the first failure stops the rest and logs once.
        int ret = DeleteText(r.pIdDb, r.key);
        for (const std::string &value : r.values) {
            if (ret == 0) {
                ret = SetText(r.pIdDb, r.key, value);
            }
        }
        if (ret != 0) {
            QLIB_LOGERR("restoring %s record [%s] failed. qorverr=0x%04X", szKind, r.key.c_str(), QLIBCErrGet());
        }
    }
}

} // namespace accounts
