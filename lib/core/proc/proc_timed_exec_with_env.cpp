// Runs a program under a time limit (plug-in hooks, slow tools): a clean
// child that keeps the environment, killed with its process group when the
// limit passes. While the run lasts, SIGCHLD has a handler of its own that
// wakes the wait through a self-pipe; the caller's action comes back after.
#include <fcntl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <ctime>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qlib_proc_int.h"

namespace
{

// Read end, write end; -1 outside a timed run.
int gProcSelfPipe[2] = {-1, -1};

void ProcISigchldHandler(int)
{
    int savedErrno = errno;
    if (gProcSelfPipe[1] >= 0) {
        // A full pipe already holds a wake-up; the byte is not needed.
        ssize_t ignored = write(gProcSelfPipe[1], "", 1);
        (void)ignored;
    }
    errno = savedErrno;
}

void ProcIChildExecv(const char *szfProg, const char *const *rgszArgv)
{
    ProcICleanChild();
    execv(szfProg, const_cast<char *const *>(rgszArgv));
    _exit(255);
}

// Up to cMax texts of a null-ended list; the count taken.
int CollectArgs(const char **rgsz, int cMax, va_list args)
{
    int c = 0;
    while (c < cMax) {
        const char *sz = va_arg(args, const char *);
        if (!sz) {
            break;
        }
        rgsz[c++] = sz;
    }
    return c;
}

void DrainPipe(int fd)
{
    char buf[4096];
    while (read(fd, buf, sizeof(buf)) > 0) {
    }
}

// Time left until the deadline, or false when it has passed.
bool TimeLeft(const timespec &deadline, timeval *pLeft)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long nsLeft =
        (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
    if (nsLeft <= 0) {
        return false;
    }
    pLeft->tv_sec = static_cast<time_t>(nsLeft / 1000000000LL);
    pLeft->tv_usec = static_cast<suseconds_t>((nsLeft % 1000000000LL + 999) / 1000);
    return true;
}

// The child's end, or -1 when the limit passed first (or the wait broke).
// Another child of the process that ends wakes the wait too; it goes on.
pid_t WaitUntil(pid_t pid, const timespec &deadline, int *pStatus)
{
    for (;;) {
        pid_t ret = waitpid(pid, pStatus, WNOHANG);
        if (ret != 0 && !(ret < 0 && errno == EINTR)) {
            return ret;
        }
        timeval left;
        if (!TimeLeft(deadline, &left)) {
            errno = ETIMEDOUT;
            return -1;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(gProcSelfPipe[0], &readable);
        int ready = select(gProcSelfPipe[0] + 1, &readable, nullptr, nullptr, &left);
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
        if (ready > 0) {
            DrainPipe(gProcSelfPipe[0]);
        }
    }
}

} // namespace

int QLIBCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...)
{
    if (ulSecTimeout == 0) {
        QLIB_LOG_INVALID_ARG("0 < ulSecTimeout", static_cast<int>(ulSecTimeout));
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szfProg) {
        QLIB_LOG_INVALID_ARG("((void *)0) != szfProg", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*szfProg) {
        QLIB_LOG_INVALID_ARG("0 != *szfProg", static_cast<int>(*szfProg));
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    // szfProg, at most 30 arguments, the null.
    const char *rgszArgv[QLIB_PROC_TIMED_MAX_ARGS + 2] = {szfProg};
    int cArgs = 1;
    va_list args;
    va_start(args, szfProg);
    cArgs += CollectArgs(rgszArgv + 1, QLIB_PROC_TIMED_MAX_ARGS, args);
    va_end(args);
    rgszArgv[cArgs] = nullptr;

    // A limit beyond any real wait is kept within what the clock can add.
    constexpr unsigned long kMaxSeconds = 10UL * 365 * 24 * 3600;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ulSecTimeout < kMaxSeconds ? ulSecTimeout : kMaxSeconds);

    if (pipe2(gProcSelfPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        gProcSelfPipe[0] = gProcSelfPipe[1] = -1;
        QLIB_LOGERR("failed to create the self-pipe, errno=%m");
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    struct sigaction wake = {};
    wake.sa_handler = ProcISigchldHandler;
    sigemptyset(&wake.sa_mask);
    wake.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    struct sigaction old;
    sigaction(SIGCHLD, &wake, &old);

    int ret;
    bool timedOut = false;
    pid_t pid = fork();
    if (pid == 0) {
        ProcIChildExecv(szfProg, rgszArgv);
    }
    if (pid < 0) {
        ret = -1;
    } else {
        int status = 0;
        pid_t ended = WaitUntil(pid, deadline, &status);
        if (ended == pid) {
            ret = ProcIExitResult(status);
        } else if (ended < 0 && errno == ECHILD) {
            // The status was collected elsewhere.
            ret = 0;
        } else {
            // The limit passed (or the wait broke): the child and whatever
            // it started in its session go, and the child is collected.
            timedOut = errno == ETIMEDOUT;
            kill(pid, SIGTERM);
            kill(pid, SIGKILL);
            kill(-pid, SIGKILL);
            ProcIWaitChild(pid, &status);
            ret = -1;
        }
    }

    sigaction(SIGCHLD, &old, nullptr);
    if (timedOut) {
        QLIB_ERR_SET(ERR_TIMEOUT);
    } else if (ret == -1) {
        QLIB_ERR_SET(ERR_EXEC);
    }
    close(gProcSelfPipe[0]);
    close(gProcSelfPipe[1]);
    gProcSelfPipe[0] = gProcSelfPipe[1] = -1;
    return ret;
}
