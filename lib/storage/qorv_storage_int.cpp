// Shared helpers of the disk and file-system families. Tools whose output
// the storage code reads (sfdisk, du) get their arguments as a vector, so a
// device or folder name never reaches a shell.
#include "qorv_storage_int.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_lock.h"

namespace storage
{

// Returns a pointer into the caller's string, not a copy: "/dev/sdb3" gives "sdb3", a path without
// '/' comes back whole, and "dir/" gives an empty string.
const char *LastComponent(const char *szPath)
{
    const char *slash = strrchr(szPath, '/');
    return slash ? slash + 1 : szPath;
}

// Only the exact five-byte prefix is stripped, so "/dev/sdb3" gives "sdb3" while "/devsdb" comes
// back unchanged; the result points into the caller's string.
const char *WithoutDev(const char *szPath)
{
    return strncmp(szPath, "/dev/", 5) == 0 ? szPath + 5 : szPath;
}

namespace
{

// Opens the file as one of root's own, logging a name that was refused.
int OwnFileOpenFd(const char *szPath)
{
    int fd = QLIBCFdOpenOwn(szPath, O_RDONLY, 0);
    if (fd < 0 && errno != ENOENT) {
        // errno is saved around the log call, which may change it, because both callers decide
        // what happened from errno after this returns. A missing file (ENOENT) is not logged.
        int err = errno;
        QLIB_LOGERR("Refused %s: not a file of root's own (%s)", szPath, strerror(err));
        errno = err;
    }
    return fd;
}

} // namespace

FILE *OwnFileOpen(const char *szPath)
{
    int fd = OwnFileOpenFd(szPath);
    if (fd < 0) {
        return nullptr;
    }
    FILE *fp = fdopen(fd, "r");
    // If fdopen fails, the descriptor is closed here so it does not leak, and errno is put back so
    // the caller sees fdopen's reason, not close's. On success the stream owns the descriptor.
    if (!fp) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}

int OwnFileCheck(const char *szPath)
{
    // The open is only a probe: the guard closes the descriptor on return, and only the verdict is
    // kept.
    FdGuard fd(OwnFileOpenFd(szPath));
    if (fd.fd < 0) {
        return errno == ENOENT ? 0 : -1;
    }
    return 1;
}

int CopyOut(const std::string &text, char *szBuf, size_t cbBuf)
{
    // The size counts the NUL, so "abc" needs cbBuf of at least 4; a null buffer is refused the
    // same way.
    if (!szBuf || text.size() + 1 > cbBuf) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, text.c_str(), text.size() + 1);
    return 0;
}

namespace
{

// Output beyond this is drained but not kept: the callers read one line.
constexpr size_t kMaxOutput = size_t{64} * 1024;

// Runs only in the forked child and never returns. It uses _exit, so the parent's atexit handlers
// and copied stdio buffers are not run or flushed twice.
[[noreturn]] void ChildExec(const std::vector<std::string> &argv, int fdOut, const char *szPath)
{
    int fdNull = open("/dev/null", O_RDWR);
    if (fdNull >= 0) {
        dup2(fdNull, STDIN_FILENO);
        dup2(fdNull, STDERR_FILENO);
    }
    dup2(fdOut, STDOUT_FILENO);
    // A descriptor is closed only when it is above 2. If it landed on 0 to 2 because those were
    // closed, closing it would undo the dup2 just made.
    if (fdNull > STDERR_FILENO) {
        close(fdNull);
    }
    if (fdOut > STDERR_FILENO) {
        close(fdOut);
    }
    QLIBCFileLockCloseAll();
    setsid();
    if (chdir("/") != 0) {
        _exit(255);
    }
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv) {
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);
    // The environment holds only PATH, taken from the parent. It is empty when the parent had
    // none. szPathEnv lives until execve in this scope.
    std::string szPathEnv = szPath ? std::string("PATH=") + szPath : std::string();
    char *env[] = {szPath ? szPathEnv.data() : nullptr, nullptr};
    // execve does no PATH search, so argv[0] must be a full path such as "/bin/grep". The line
    // after it is reached only when the exec failed.
    execve(args[0], args.data(), env);
    _exit(255);
}

} // namespace

int RunRead(const std::vector<std::string> &argv, std::string &output)
{
    output.clear();
    if (argv.empty()) {
        return -1;
    }
    // Collect the child's status even when the process ignores children.
    struct sigaction saOld {
    };
    // With SA_NOCLDWAIT the kernel reaps the child itself and waitpid cannot get its status. The
    // flag is cleared only for this run and restored at the end.
    sigaction(SIGCHLD, nullptr, &saOld);
    bool blNoCldWait = (saOld.sa_flags & SA_NOCLDWAIT) != 0;
    if (blNoCldWait) {
        struct sigaction saNew = saOld;
        saNew.sa_flags &= ~SA_NOCLDWAIT;
        sigaction(SIGCHLD, &saNew, nullptr);
    }
    int rc = -1;
    int fds[2];
    // Both ends are close-on-exec, so the program does not inherit the read end. The write end
    // survives as standard output because dup2 clears that flag on the new descriptor.
    if (pipe2(fds, O_CLOEXEC) == 0) {
        const char *szPath = getenv("PATH");
        pid_t pid = fork();
        if (pid == 0) {
            ChildExec(argv, fds[1], szPath);
        }
        // The parent's write end must be closed, or read would never see end of file. It is also
        // closed when fork failed.
        close(fds[1]);
        if (pid > 0) {
            char buf[4096];
            ssize_t cb;
            while ((cb = read(fds[0], buf, sizeof(buf))) != 0) {
                if (cb < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    break;
                }
                // Reading goes on past the cap so the child never blocks on a full pipe. Whole
                // chunks are appended while under the cap, so the output can exceed it: 65535
                // bytes plus a 4096-byte chunk keeps 69631.
                if (output.size() < kMaxOutput) {
                    output.append(buf, static_cast<size_t>(cb));
                }
            }
            int status = 0;
            pid_t waited;
            while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            // rc stays -1 for a child ended by a signal or one that could not be waited for.
            if (waited == pid && WIFEXITED(status)) {
                rc = WEXITSTATUS(status);
            }
        }
        close(fds[0]);
    }
    if (blNoCldWait) {
        sigaction(SIGCHLD, &saOld, nullptr);
    }
    return rc;
}

} // namespace storage
