// Helpers the migrations share.
#include "migrations_internal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qlib_szlist.h"

int MIGRGetKeyValue(const char *szFile, const char *szKey, std::string &strValue)
{
    // Ask for the length first. Should another program rewrite the file
    // between the two reads and the value grow, it is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A null buffer of size 0 asks only for the size needed; 0 (key absent) and negative
        // values (unreadable file) are passed back as they are.
        int cb = QLIBCFileGetKeyValue(szFile, szKey, nullptr, 0, 0);
        if (cb <= 0) {
            return cb;
        }
        std::vector<char> buf(static_cast<size_t>(cb));
        int ret = QLIBCFileGetKeyValue(szFile, szKey, buf.data(), cb, 0);
        if (ret > 0) {
            strValue.assign(buf.data());
            return ret;
        }
        // ERR_BUFFER_SIZE means the value grew between the two calls, so the loop asks for the
        // size again; after three such tries the result is -1.
        if (ret == 0 || QLIBCErrGet() != ERR_BUFFER_SIZE) {
            return ret;
        }
    }
    return -1;
}

std::string MIGRTrimBlanks(std::string_view text)
{
    // Only spaces and tabs are trimmed, not line feeds; text made only of blanks becomes "".
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return "";
    }
    size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

bool MIGRListHasEntry(std::string_view list, std::string_view entry)
{
    size_t pos = 0;
    for (;;) {
        // Items are split at each ':' and trimmed before the compare: the list "a: b :c" holds the
        // entry "b". An empty list yields one empty item, which matches only an empty entry.
        size_t colon = list.find(':', pos);
        std::string_view item =
            list.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
        if (MIGRTrimBlanks(item) == entry) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        pos = colon + 1;
    }
}

namespace
{

// Holds getline's buffer, which getline grows by itself, and frees it on every return path.
struct LineBuffer {
    char *p = nullptr;
    size_t cb = 0;
    ~LineBuffer() { free(p); }
};

int Fail(MIGRREWRITE *pResult, int step, int err)
{
    // Records the step and errno, and always returns -1, so callers can return its result
    // directly.
    pResult->step = step;
    pResult->err = err;
    return -1;
}

// The temporary "<file>.XXXXXX" beside szFile, removed unless it replaces
// the file; null after recording the failed step.
std::unique_ptr<TempFile> MakeTemp(const char *szFile, MIGRREWRITE *pResult)
{
    std::string tmpl = std::string(szFile) + ".XXXXXX";
    // mkostemp fills in the six X's in place, so tmpl holds the real name afterwards; O_CLOEXEC
    // keeps the descriptor out of programs started later.
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    // Set before the check, so on failure tmpPath holds the unfilled template.
    pResult->tmpPath = tmpl;
    if (fd < 0) {
        Fail(pResult, MIGR_REWRITE_TEMP, errno);
        return nullptr;
    }
    auto temp = std::make_unique<TempFile>(tmpl, szFile);
    temp->fd = fd;
    return temp;
}

// Gives the written temporary the owner and mode (owner first: chown clears
// the set-id bits), syncs it and renames it over the file it replaces.
int Finish(TempFile &temp, uid_t uid, gid_t gid, mode_t mode, MIGRREWRITE *pResult)
{
    // fsync runs before the rename, so the data is on disk before the name points at it; a crash
    // then leaves either the old file or the whole new one.
    if (fchown(temp.fd, uid, gid) != 0 || fchmod(temp.fd, mode) != 0 || fsync(temp.fd) != 0) {
        return Fail(pResult, MIGR_REWRITE_WRITE, errno);
    }
    // std::exchange sets fd to -1 as it is closed, which marks the descriptor as already closed
    // even when close fails.
    if (close(std::exchange(temp.fd, -1)) != 0) {
        return Fail(pResult, MIGR_REWRITE_WRITE, errno);
    }
    // Both names are in one folder and so on one file system, which lets rename replace the target
    // in a single step.
    if (rename(temp.path.c_str(), temp.target.c_str()) != 0) {
        return Fail(pResult, MIGR_REWRITE_RENAME, errno);
    }
    temp.committed = true;
    return 0;
}

} // namespace

int MIGRRewriteLines(const char *szFile, const std::function<std::string(const std::string &)> &fnLine,
                     MIGRREWRITE *pResult)
{
    *pResult = MIGRREWRITE{};
    // The "e" flag opens the file close-on-exec.
    FilePtr fpIn(fopen(szFile, "re"));
    if (!fpIn) {
        return Fail(pResult, MIGR_REWRITE_OPEN, errno);
    }
    struct stat st;
    if (fstat(fileno(fpIn.get()), &st) != 0) {
        return Fail(pResult, MIGR_REWRITE_OPEN, errno);
    }
    // A directory or device is refused with EISDIR before any temporary file is made.
    if (!S_ISREG(st.st_mode)) {
        return Fail(pResult, MIGR_REWRITE_OPEN, EISDIR);
    }

    std::unique_ptr<TempFile> temp = MakeTemp(szFile, pResult);
    if (!temp) {
        return -1;
    }

    // Lines gather into blocks, so a long file is not one write per line.
    constexpr size_t cbBlock = 65536;
    std::string pending;
    LineBuffer line;
    ssize_t cbLine;
    // errno is cleared, so a read error that leaves it unset is reported as EIO below.
    errno = 0;
    while ((cbLine = getline(&line.p, &line.cb, fpIn.get())) >= 0) {
        // getline's count includes the line feed and any NUL bytes, so the line passes whole. What
        // fnLine returns is appended as it is: a result without a line feed joins the next line.
        pending += fnLine(std::string(line.p, static_cast<size_t>(cbLine)));
        // Once 64 KiB or more have gathered they are written out; the rest is written after the
        // loop.
        if (pending.size() >= cbBlock) {
            if (!temp->Write(pending)) {
                return Fail(pResult, MIGR_REWRITE_WRITE, errno);
            }
            pending.clear();
        }
    }
    // getline returns -1 both at end of file and on error, and ferror tells the two apart.
    if (ferror(fpIn.get())) {
        return Fail(pResult, MIGR_REWRITE_READ, errno ? errno : EIO);
    }
    if (!temp->Write(pending)) {
        return Fail(pResult, MIGR_REWRITE_WRITE, errno);
    }

    // The web server and inetd read these files as whatever user owned
    // them: the copy takes the old file's owner and mode, not mkstemp's 0600.
    return Finish(*temp, st.st_uid, st.st_gid, st.st_mode & 07777, pResult);
}

int MIGRReadFile(const char *szFile, std::string &strData)
{
    FilePtr fp(fopen(szFile, "re"));
    if (!fp) {
        return -1;
    }
    struct stat st;
    if (fstat(fileno(fp.get()), &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    // strData is cleared only after the checks, so a failed open or type check leaves its old
    // content in place.
    strData.clear();
    char buf[8192];
    size_t cb;
    while ((cb = fread(buf, 1, sizeof(buf), fp.get())) > 0) {
        strData.append(buf, cb);
    }
    if (ferror(fp.get())) {
        // fread may leave errno unset on error; EIO is reported then.
        errno = errno ? errno : EIO;
        return -1;
    }
    return 0;
}

int MIGRReplaceFile(const char *szFile, const std::string &strData, mode_t modeNew, MIGRREWRITE *pResult)
{
    *pResult = MIGRREWRITE{};
    struct stat st;
    // stat follows symbolic links, so a link takes its target's owner and mode.
    bool fOld = stat(szFile, &st) == 0;
    uid_t uid = fOld ? st.st_uid : 0;
    gid_t gid = fOld ? st.st_gid : 0;
    // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file type
    // bits.
    mode_t mode = fOld ? (st.st_mode & 07777) : modeNew;

    std::unique_ptr<TempFile> temp = MakeTemp(szFile, pResult);
    if (!temp) {
        return -1;
    }
    if (!temp->Write(strData)) {
        return Fail(pResult, MIGR_REWRITE_WRITE, errno);
    }
    return Finish(*temp, uid, gid, mode, pResult);
}

bool MIGRInSharedFolder(const char *szPath)
{
    std::string folder = szPath;
    size_t slash = folder.rfind('/');
    // The parent folder: "/tmp/x" gives "/tmp", "/x" gives "/", and a bare "x" gives ".".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        return true;
    }
    // The sticky bit is not considered, so "/tmp" (mode 1777) counts as shared because others may
    // write to it.
    return st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string MIGRLineEnded(std::string text)
{
    // Empty text stays empty, so a line appended to it does not follow a blank line.
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text;
}

std::string MIGRSettingGet(const char *szKey, const char *szDefault)
{
    std::string strValue;
    // Only a result above 0 means the key was found; an absent key and an unreadable file both
    // give the default.
    if (MIGRGetKeyValue(SZF_MIGRATION_SETTINGS, szKey, strValue) > 0) {
        return strValue;
    }
    return szDefault;
}

char *UPDTCutNewline(char *szText)
{
    if (!szText) {
        return nullptr;
    }
    // Only the first line feed is cut, and the returned pointer points at the NUL written in its
    // place.
    char *pNewline = strchr(szText, '\n');
    if (pNewline) {
        *pNewline = '\0';
    }
    return pNewline;
}

MIGRSzList::MIGRSzList(int cb) : psl(QLIBCSzListAlloc(cb)) {}

// The destructor frees only a non-null list, so a null pointer may be handed to either
// constructor.
MIGRSzList::~MIGRSzList()
{
    if (psl) {
        QLIBCSzListFree(psl);
    }
}

int MIGRPgsqlService(const char *szAction)
{
    // Any non-zero result of QLIBCProcExec becomes -1.
    return QLIBCProcExec(SZF_PGSQL_RC_SCRIPT, szAction) == 0 ? 0 : -1;
}

int MIGRExecToFd(const char *szPath, char *const rgszArgv[], int fdOut)
{
    // The status of the child must be collectable while it runs.
    struct sigaction saOld = {};
    // SIGCHLD is set to its default so that waitpid can collect this child; with SIGCHLD ignored,
    // the kernel would reap the child and waitpid would fail with ECHILD.
    struct sigaction saDefault = {};
    saDefault.sa_handler = SIG_DFL;
    sigemptyset(&saDefault.sa_mask);
    sigaction(SIGCHLD, &saDefault, &saOld);
    pid_t pid = fork();
    if (pid == 0) {
        // From here the child uses only _exit, so the parent's stdio buffers are not flushed a
        // second time.
        int fdNull = open("/dev/null", O_RDWR);
        if (fdNull < 0 || dup2(fdNull, STDIN_FILENO) < 0 || dup2(fdOut, STDOUT_FILENO) < 0 ||
            dup2(fdNull, STDERR_FILENO) < 0) {
            _exit(255);
        }
        // No lock file or other descriptor of the updater reaches the tool.
        close_range(3, ~0U, 0);
        if (chdir("/") != 0) {
            _exit(255);
        }
        // PATH is copied before clearenv erases it, with a fixed fallback when it is unset. execv
        // does not search PATH, so szPath must name the file itself.
        const char *szPath0 = getenv("PATH");
        std::string path = szPath0 ? szPath0 : "/bin:/usr/bin:/sbin:/usr/sbin";
        clearenv();
        setenv("PATH", path.c_str(), 1);
        execv(szPath, rgszArgv);
        // Reached only when execv failed; 255 becomes the code the parent returns.
        _exit(255);
    }
    int ret = -1;
    if (pid < 0) {
        QLIB_LOGERR("failed to fork for [%s], errno=%m", szPath);
        QLIB_ERR_SET(ERR_EXEC);
    } else {
        int status = 0;
        pid_t done;
        // waitpid is retried when a signal interrupts it.
        do {
            done = waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        // A child ended by a signal gives -1 with ERR_EXEC set, the same as a failed fork.
        if (done == pid && WIFEXITED(status)) {
            ret = WEXITSTATUS(status);
        } else {
            QLIB_ERR_SET(ERR_EXEC);
        }
    }
    // The caller's SIGCHLD handling is restored on every path.
    sigaction(SIGCHLD, &saOld, nullptr);
    return ret;
}
