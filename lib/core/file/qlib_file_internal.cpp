// The shared machinery of the configuration-file writers and readers. The
// rewrite never touches the old file before the final rename(), so a crash
// or a failed write at any step leaves the old file whole.
#include "qlib_file_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_str.h"

namespace qlibfile
{

namespace
{
constexpr size_t kStreamBuffer = size_t{64} * 1024;

bool OthersMayWrite(const struct stat &st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !IsOwnUser(st.st_uid);
}

// Whether no one else can replace the name stName in the folder stFolder:
// the folder is shut to them, or it is a sticky folder of root's ("/tmp")
// and the name is root's, which the sticky bit keeps from other users.
bool NameStays(const struct stat &stFolder, const struct stat &stName)
{
    return !OthersMayWrite(stFolder) ||
           ((stFolder.st_mode & S_ISVTX) != 0 && IsOwnUser(stFolder.st_uid) && IsOwnUser(stName.st_uid));
}

const char *ForeignWhat(int err)
{
    switch (err) {
    case ELOOP:
        return "a link";
    case EMLINK:
        return "a file with more than one link";
    default:
        return "no regular file of root's own";
    }
}

} // namespace

bool IsOwnUser(uid_t uid)
{
    return uid == 0 || uid == geteuid();
}

FolderKind FolderOf(const char *szPath)
{
    std::string_view path(szPath);
    size_t posSlash = path.rfind('/');
    std::string_view folder = posSlash == std::string_view::npos ? std::string_view() : path.substr(0, posSlash);
    std::string walked = path.starts_with('/') ? "/" : ".";
    struct stat st;
    if (stat(walked.c_str(), &st) != 0) {
        return FolderKind::kShared; // nothing to vouch for; the open fails on its own
    }
    bool bReplaceable = false;
    while (!folder.empty()) {
        size_t cch = folder.find('/');
        std::string_view name = folder.substr(0, cch);
        folder = cch == std::string_view::npos ? std::string_view() : folder.substr(cch + 1);
        if (name.empty() || name == ".") {
            continue;
        }
        std::string next = walked;
        if (next != "/") {
            next += '/';
        }
        next.append(name);
        struct stat stName;
        if (lstat(next.c_str(), &stName) != 0) {
            return FolderKind::kShared;
        }
        bool bStays = NameStays(st, stName);
        if (S_ISLNK(stName.st_mode)) {
            // A link is followed only where no one else can have put it.
            if (!bStays) {
                return FolderKind::kUntrusted;
            }
            if (stat(next.c_str(), &stName) != 0) {
                return FolderKind::kShared;
            }
        }
        // A folder whose name another user can replace is as good as theirs.
        bReplaceable = bReplaceable || !bStays;
        st = stName;
        walked = std::move(next);
    }
    return bReplaceable || OthersMayWrite(st) ? FolderKind::kShared : FolderKind::kRootOnly;
}

FilePtr OpenExisting(const char *szPath, int flags, const char *szMode, Found *pFound)
{
    FolderKind kind = FolderOf(szPath);
    if (kind == FolderKind::kRootOnly) {
        std::string mode = std::string(szMode) + "e";
        FilePtr fp(fopen(szPath, mode.c_str()));
        *pFound = fp ? Found::kOwn : errno == ENOENT ? Found::kMissing : Found::kError;
        return fp;
    }
    if (kind == FolderKind::kUntrusted) {
        QLIB_LOGERR("[%s] refused: its path runs through a link in a folder others may write", szPath);
        *pFound = Found::kError;
        errno = ELOOP;
        return nullptr;
    }
    int fd = QLIBCFdOpenOwn(szPath, flags, 0);
    if (fd < 0) {
        int err = errno;
        struct stat st;
        if (err == EPERM && lstat(szPath, &st) == 0 && S_ISDIR(st.st_mode) && IsOwnUser(st.st_uid)) {
            // A folder of root's own is no file, yet nothing planted.
            err = EISDIR;
        }
        if (err == ELOOP || err == EPERM || err == EMLINK) {
            QLIB_LOGERR("[%s] refused: %s in a folder others may write", szPath, ForeignWhat(err));
            *pFound = Found::kForeign;
        } else {
            *pFound = err == ENOENT ? Found::kMissing : Found::kError;
        }
        errno = err;
        return nullptr;
    }
    FilePtr fp(fdopen(fd, szMode));
    if (!fp) {
        int err = errno;
        close(fd);
        errno = err;
        *pFound = Found::kError;
        return nullptr;
    }
    *pFound = Found::kOwn;
    return fp;
}

FILE *OpenForReading(const char *szPath)
{
    Found found;
    FilePtr fp = OpenExisting(szPath, O_RDONLY, "r", &found);
    return fp.release();
}

bool ReadAll(FILE *fp, size_t cbExpected, std::string &text)
{
    // Unbuffered, a request goes to read() as it is: one for the whole file.
    // Should the stream refuse, the reads are only smaller.
    (void)setvbuf(fp, nullptr, _IONBF, 0);
    size_t cbAsk = cbExpected + 1;
    for (;;) {
        size_t cbHave = text.size();
        text.resize(cbHave + cbAsk);
        size_t cbGot = fread(text.data() + cbHave, 1, cbAsk, fp);
        text.resize(cbHave + cbGot);
        if (cbGot < cbAsk) {
            return ferror(fp) == 0;
        }
        cbAsk = kStreamBuffer; // the file grew meanwhile
    }
}

void StreamBuffer::Attach(FILE *fp, size_t cb)
{
    if (!fp) {
        return;
    }
    cb = std::min(cb, kStreamBuffer);
    p.reset(new (std::nothrow) char[cb]);
    if (p) {
        // A refusal leaves the stream's own buffer: slower, still whole.
        (void)setvbuf(fp, p.get(), _IOFBF, cb);
    }
}

FILE *CreateMissing(const char *szPath)
{
    int fd = open(szPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        int err = errno;
        close(fd);
        unlink(szPath);
        errno = err;
    }
    return fp;
}

int CloseWritten(FilePtr fp)
{
    if (fclose(fp.release()) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

int WriteMissing(const char *szPath, const std::function<int(FILE *)> &fnWrite)
{
    FilePtr fp(CreateMissing(szPath));
    if (!fp) {
        if (errno == EEXIST) {
            return -2;
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    if (fnWrite(fp.get()) != 0) {
        return -1;
    }
    return CloseWritten(std::move(fp)) == 0 ? 1 : -1;
}

int ReplaceForeign(const char *szPath, const std::function<int(FILE *)> &fnWrite)
{
    SafeRewrite rewrite;
    if (rewrite.Begin(szPath, nullptr) != 0) {
        return -1;
    }
    rewrite.ReplacesForeign();
    if (fnWrite(rewrite.Out()) != 0) {
        return -1;
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}

int OpenOrCreate(const char *szPath, FilePtr &fpOld, const std::function<int(FILE *)> &fnWrite)
{
    // Twice at most: once more when another writer created it meanwhile,
    // whose file is then rewritten.
    for (int round = 0; round < 2; ++round) {
        Found found;
        fpOld = OpenExisting(szPath, O_RDONLY, "r", &found);
        switch (found) {
        case Found::kOwn:
            return 0;
        case Found::kForeign:
            return ReplaceForeign(szPath, fnWrite);
        case Found::kError:
            QLIB_ERR_SET(ERR_OPEN);
            return -1;
        case Found::kMissing:
            break;
        }
        if (round > 0) {
            break;
        }
        int ret = WriteMissing(szPath, fnWrite);
        if (ret != -2) {
            return ret;
        }
    }
    QLIB_ERR_SET(ERR_OPEN);
    return -1;
}

bool LineReader::Next()
{
    ssize_t cb = getline(&buf_, &cap_, fp_);
    if (cb < 0) {
        cb_ = 0;
        return false;
    }
    cb_ = static_cast<size_t>(cb);
    ++nLines_;
    endedWithNewline_ = cb_ > 0 && buf_[cb_ - 1] == '\n';
    return true;
}

std::string_view LineReader::Text() const
{
    return {buf_, strnlen(buf_, cb_)};
}

SafeRewrite::~SafeRewrite()
{
    // An abandoned rewrite: the temporary goes, whatever its close says.
    if (fpTmp_) {
        (void)fclose(fpTmp_);
    }
    if (!tmpPath_.empty()) {
        unlink(tmpPath_.c_str());
    }
}

int CheckRewritable(FILE *fpOld, struct stat *pst)
{
    if (fstat(fileno(fpOld), pst) != 0) {
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    if (S_ISDIR(pst->st_mode)) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    return 0;
}

int SafeRewrite::Begin(const char *szPath, FILE *fpOld)
{
    path_ = szPath;
    if (fpOld) {
        struct stat st;
        if (CheckRewritable(fpOld, &st) != 0) {
            return -1;
        }
        uid_ = st.st_uid;
        gid_ = st.st_gid;
        mode_ = st.st_mode & 07777;
        cbOld_ = static_cast<size_t>(st.st_size);
    } else {
        uid_ = geteuid();
        gid_ = getegid();
        mode_ = 0644;
    }

    std::string tmpl = path_ + ".XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    tmpPath_ = tmpl;
    // Owner and mode are the new file's before any byte of it, so the
    // fsync of the text carries them to the disk as well.
    struct stat stNew;
    bool bOwner = fstat(fd, &stNew) == 0 && stNew.st_uid == uid_ && stNew.st_gid == gid_;
    if ((!bOwner && fchown(fd, uid_, gid_) != 0) || fchmod(fd, mode_) != 0) {
        close(fd);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    fpTmp_ = fdopen(fd, "w");
    if (!fpTmp_) {
        close(fd);
        QLIB_ERR_SET(ERR_OPEN);
        return -1; // the destructor removes the name
    }
    // Room for the old text and a changed line or two: the new file then
    // goes out in one write.
    buf_.Attach(fpTmp_, cbOld_ + 4096);
    return 0;
}

int SafeRewrite::Write(std::string_view text)
{
    return WriteText(fpTmp_, text);
}

int SafeRewrite::WritePair(const char *szFormat, const char *szKey, const char *szValue)
{
    return qlibfile::WritePair(fpTmp_, szFormat, szKey, szValue);
}

int SafeRewrite::Commit()
{
    int fd = fileno(fpTmp_);
    if (fflush(fpTmp_) != 0 || fsync(fd) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    FILE *fp = fpTmp_;
    fpTmp_ = nullptr;
    if (fclose(fp) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    int ret = rename(tmpPath_.c_str(), path_.c_str());
    if (ret != 0 && errno == EISDIR && replacesForeign_) {
        // Another user's folder at the name goes when it is empty; what it
        // holds stays theirs, and the name then cannot be had.
        if (rmdir(path_.c_str()) != 0) {
            QLIB_LOGERR("[%s] cannot be replaced: a folder others may write stands there, errno=%m", path_.c_str());
        } else {
            ret = rename(tmpPath_.c_str(), path_.c_str());
        }
    }
    if (ret != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        return -1;
    }
    tmpPath_.clear();
    return 0;
}

int RemoveMatchingLines(const char *szPath, const std::function<bool(const LineReader &)> &fnMatch)
{
    FilePtr fpOld(OpenForReading(szPath));
    if (!fpOld) {
        return -1; // the error record is left as it was
    }
    SafeRewrite rewrite;
    if (rewrite.Begin(szPath, fpOld.get()) != 0) {
        return -1;
    }
    int nRemoved = 0;
    LineReader reader(fpOld.get());
    while (reader.Next()) {
        if (fnMatch(reader)) {
            ++nRemoved;
        } else if (rewrite.Write(reader.View()) != 0) {
            return -1;
        }
    }
    if (nRemoved == 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return rewrite.Commit() == 0 ? nRemoved : -1;
}

int WriteText(FILE *fp, std::string_view text)
{
    if (!text.empty() && fwrite(text.data(), 1, text.size(), fp) != text.size()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

int WritePair(FILE *fp, const char *szFormat, const char *szKey, const char *szValue)
{
    // The format is the caller's line layout with two "%s", never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    int ret = fprintf(fp, szFormat, szKey, szValue);
#pragma GCC diagnostic pop
    if (ret < 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

int FlushAndSync(FILE *fp)
{
    if (fflush(fp) != 0 || fsync(fileno(fp)) != 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}

bool LineHasKey(std::string_view line, const char *szKey)
{
    if (line.find(szKey) == std::string_view::npos) {
        return false;
    }
    std::string copy(line);
    return QLIBCFileLineKeyMatch(copy.data(), szKey) == 1;
}

std::string Trimmed(std::string_view text)
{
    std::string s(text.substr(0, std::min(text.size(), text.find('\0'))));
    int cb = QLIBCStrTrimSpace(s.data(), nullptr);
    s.resize(cb > 0 ? static_cast<size_t>(cb) : 0);
    return s;
}

int CopyOut(std::string_view value, char *szBuf, int cbBuf)
{
    if (cbBuf < 0 || value.size() + 1 > static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, value.data(), value.size());
    szBuf[value.size()] = '\0';
    return 0;
}

bool StaysOnLine(std::string_view text)
{
    return text.find_first_of("\n\r") == std::string_view::npos;
}

int RequireOneLine(const char *szText, const char *szWhat)
{
    if (szText && !StaysOnLine(szText)) {
        QLIB_LOGERR("%s holds a line break; nothing written", szWhat);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return 0;
}

int RequireOneLinePairs(PQLIBSZHASH psh)
{
    if (!psh) {
        return 0;
    }
    SzList keys(QLIBCSzListAlloc(1024));
    if (!keys.p || QLIBCSzHashEnumKey(psh, &keys.p) < 0) {
        return -1;
    }
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        if (RequireOneLine(szKey, "a key") != 0 || RequireOneLine(QLIBCSzHashGetValue(psh, szKey), "a value") != 0) {
            return -1;
        }
    }
    return 0;
}

long MatchingLineNumber(FILE *fp, const char *szPattern, int flags)
{
    long nMatch = 0;
    long nLine = 0;
    LineReader reader(fp);
    while (reader.Next()) {
        ++nLine;
        if (QLIBCFileLineMatch(reader.Line(), szPattern, flags)) {
            nMatch = nLine;
            if (!(flags & QLIB_LINE_LAST)) {
                break;
            }
        }
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return nMatch;
}

} // namespace qlibfile
