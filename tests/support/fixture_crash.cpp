// A run cut off the way a power cut cuts it: the program runs under a
// tracer (ptrace) that follows it and every process it starts, counts the
// changes they make to the watched files, and kills them all with SIGKILL
// at the entry of the change a test chooses, so that change and everything after it
// never happen. The count is the same in every run of the same unit: the
// processes that change watched files (the updater, then xz, mv or cp one
// after the other) do so in a fixed order.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

#include "fixture.h"

namespace fixture
{

namespace
{

// The bytes of a write larger than this are not looked at for allFF.
constexpr size_t kMaxInspect = size_t{1} << 20;

std::string Link(const std::string &path)
{
    char buf[4096];
    ssize_t cb = readlink(path.c_str(), buf, sizeof(buf) - 1);
    return cb < 0 ? "" : std::string(buf, static_cast<size_t>(cb));
}

std::string FdPath(pid_t pid, long fd)
{
    return Link("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd));
}

bool ReadMemory(pid_t pid, uint64_t addr, void *buf, size_t cb)
{
    struct iovec local = {buf, cb};
    struct iovec remote = {reinterpret_cast<void *>(addr), cb};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(cb);
}

// A NUL-terminated string of the tracee, read page by page so that no read
// reaches past the page its end lies in.
std::string ReadString(pid_t pid, uint64_t addr)
{
    std::string text;
    while (text.size() < 4096) {
        size_t cb = 4096 - (addr % 4096);
        std::string chunk(cb, '\0');
        if (!ReadMemory(pid, addr, chunk.data(), cb)) {
            break;
        }
        size_t end = chunk.find('\0');
        text += chunk.substr(0, end);
        if (end != std::string::npos) {
            break;
        }
        addr += cb;
    }
    return text;
}

// A path argument of the tracee, made absolute from its folder argument.
std::string PathArg(pid_t pid, long dirFd, uint64_t addr)
{
    std::string path = ReadString(pid, addr);
    if (path.empty() || path[0] == '/') {
        return path;
    }
    std::string base = dirFd == AT_FDCWD ? Link("/proc/" + std::to_string(pid) + "/cwd") : FdPath(pid, dirFd);
    return base + "/" + path;
}

bool Watched(const std::vector<Watch> &watches, const std::string &path, bool rename)
{
    for (const Watch &w : watches) {
        if ((rename ? w.renames : w.writes) && path.compare(0, w.prefix.size(), w.prefix) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the system call about to run changes a watched file; fills c.
bool Classify(pid_t pid, const __ptrace_syscall_info &info, const std::vector<Watch> &watches, Change &c)
{
    const uint64_t *a = info.entry.args;
    long fd = -1;
    uint64_t buf = 0;
    size_t cb = 0;
    switch (info.entry.nr) {
    case SYS_write:
        fd = static_cast<long>(a[0]);
        buf = a[1];
        cb = a[2];
        break;
    case SYS_pwrite64:
        fd = static_cast<long>(a[0]);
        buf = a[1];
        cb = a[2];
        c.offset = static_cast<long long>(a[3]);
        break;
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
        fd = static_cast<long>(a[0]);
        cb = 1; // some bytes: the vectors are not added up
        break;
    case SYS_copy_file_range:
        fd = static_cast<long>(a[2]);
        cb = a[4];
        break;
    case SYS_sendfile:
        fd = static_cast<long>(a[0]);
        cb = a[3];
        break;
#ifdef SYS_rename
    case SYS_rename:
        c.op = "rename";
        c.path = PathArg(pid, AT_FDCWD, a[0]);
        c.to = PathArg(pid, AT_FDCWD, a[1]);
        break;
#endif
    case SYS_renameat:
    case SYS_renameat2:
        c.op = "rename";
        c.path = PathArg(pid, static_cast<int>(a[0]), a[1]);
        c.to = PathArg(pid, static_cast<int>(a[2]), a[3]);
        break;
    default:
        return false;
    }
    if (c.op == "rename") {
        return Watched(watches, c.path, true) || Watched(watches, c.to, true);
    }
    if (cb == 0) {
        return false;
    }
    c.op = "write";
    c.path = FdPath(pid, fd);
    c.length = cb;
    if (!Watched(watches, c.path, false)) {
        return false;
    }
    if (buf != 0 && cb <= kMaxInspect) {
        std::string bytes(cb, '\0');
        c.allFF = ReadMemory(pid, buf, bytes.data(), cb) && bytes.find_first_not_of('\xFF') == std::string::npos;
    }
    return true;
}

} // namespace

StopHere AtChange(unsigned nth)
{
    return [nth](const Change &, const std::vector<Change> &before) { return before.size() + 1 == nth; };
}

StoppedRun RunStoppedAt(const std::vector<std::string> &argv, const std::vector<Watch> &watches,
                        const StopHere &stopHere)
{
    if (!InSandbox()) {
        abort();
    }
    const std::string errFile = "/tmp/stopped-run.err";
    pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        int fdNull = open("/dev/null", O_RDWR);
        int fdErr = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fdNull, 0);
        dup2(fdNull, 1);
        dup2(fdErr, 2);
        std::vector<char *> args;
        for (const std::string &arg : argv) {
            args.push_back(const_cast<char *>(arg.c_str()));
        }
        args.push_back(nullptr);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(126);
        }
        raise(SIGSTOP);
        execvp(args[0], args.data());
        _exit(127);
    }

    StoppedRun run;
    int status = 0;
    if (waitpid(child, &status, __WALL) != child || !WIFSTOPPED(status)) {
        throw std::runtime_error("the traced program did not start");
    }
    long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                   PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
    if (ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void *>(options)) != 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, __WALL);
        throw std::runtime_error(std::string("ptrace is not available: ") + strerror(errno));
    }
    std::set<pid_t> live = {child};
    bool childEnded = false;
    std::set<pid_t> started = {child}; // seen stopped once: a later SIGSTOP is a real signal
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    while (!live.empty()) {
        pid_t pid = waitpid(-1, &status, __WALL);
        if (pid < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            live.erase(pid);
            if (pid == child) {
                childEnded = true;
                run.result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            continue;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        live.insert(pid);
        if (run.stopped) {
            kill(pid, SIGKILL);
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            continue;
        }
        int sig = WSTOPSIG(status);
        int inject = 0;
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            Change c;
            bool fInfo = ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void *>(sizeof(info)), &info) > 0 &&
                         info.op == PTRACE_SYSCALL_INFO_ENTRY;
            if (fInfo && info.entry.nr == SYS_prctl && info.entry.args[0] == PR_SET_PTRACER) {
                // The sanitizers' leak check at exit: it stops the process's
                // threads with ptrace of its own, which a traced process
                // cannot have. A process that ends changes nothing more.
                ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
                live.erase(pid);
                continue;
            }
            if (fInfo && Classify(pid, info, watches, c)) {
                if (stopHere(c, run.changes)) {
                    // The power goes: nothing traced runs another system call.
                    run.stopped = true;
                    run.stoppedAt = c;
                    for (pid_t p : live) {
                        kill(p, SIGKILL);
                    }
                    continue;
                }
                run.changes.push_back(c);
            }
        } else if (sig == SIGTRAP && (status >> 16) != 0) {
            // fork, clone or exec event: the new process is traced as well
        } else if (sig == SIGSTOP && started.insert(pid).second) {
            // the first stop of a new process
        } else {
            inject = sig;
        }
        started.insert(pid);
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void *>(static_cast<long>(inject)));
    }
    if (!childEnded && waitpid(child, &status, 0) == child) {
        run.result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.result.err = Exists(errFile) ? ReadFile(errFile) : "";
    return run;
}

} // namespace fixture
