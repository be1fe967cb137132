// Decompresses the system payload in a child running xz, whose output goes
// straight into the tar file, while this process reports how far it got.
// The parent sleeps on SIGCHLD rather than on a clock, so it notices the end
// of xz at once instead of at the next one-second poll.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "payload.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "updater.h"

namespace
{

#define XZ_PATH "/usr/bin/xz"

// For its lifetime SIGCHLD is blocked (its arrival is waited for with
// sigtimedwait) and neither ignored nor SA_NOCLDWAIT, which would make the
// kernel discard the child's status. Made before the fork, so a child that
// ends at once is not missed.
class ChildEndWatch
{
  public:
    ChildEndWatch()
    {
        sigemptyset(&chld);
        sigaddset(&chld, SIGCHLD);
        if (sigaction(SIGCHLD, nullptr, &oldAction) == 0) {
            bool ignored = !(oldAction.sa_flags & SA_SIGINFO) && oldAction.sa_handler == SIG_IGN;
            if ((oldAction.sa_flags & SA_NOCLDWAIT) || ignored) {
                struct sigaction reapable = oldAction;
                reapable.sa_flags &= ~SA_NOCLDWAIT;
                if (ignored) {
                    reapable.sa_handler = SIG_DFL;
                }
                actionChanged = sigaction(SIGCHLD, &reapable, nullptr) == 0;
            }
        }
        maskChanged = sigprocmask(SIG_BLOCK, &chld, &oldMask) == 0;
    }
    ~ChildEndWatch()
    {
        if (maskChanged) {
            sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        }
        if (actionChanged) {
            sigaction(SIGCHLD, &oldAction, nullptr);
        }
    }
    ChildEndWatch(const ChildEndWatch &) = delete;
    ChildEndWatch &operator=(const ChildEndWatch &) = delete;

    // Waits until a child ends or a second has passed (or another signal
    // came); the caller looks at the child either way.
    void WaitUpToOneSecond() const
    {
        struct timespec oneSecond = {1, 0};
        if (maskChanged) {
            sigtimedwait(&chld, nullptr, &oneSecond);
        } else {
            nanosleep(&oneSecond, nullptr);
        }
    }
    // In the child: the signal mask the caller had.
    void RestoreMaskInChild() const
    {
        if (maskChanged) {
            sigprocmask(SIG_SETMASK, &oldMask, nullptr);
        }
    }

  private:
    sigset_t chld;
    sigset_t oldMask;
    struct sigaction oldAction = {};
    bool maskChanged = false;
    bool actionChanged = false;
};

// Stage 'C' from 0 to 70 as the tar grows towards its recorded size. An
// unknown size (0) reports 0 rather than dividing by it; an archive larger
// than recorded stays at 70, the end of the payload's share of the stage.
void ReportProgress(const char *szTar, int64_t llExtractKiB)
{
    struct stat st;
    int64_t llKiB = stat(szTar, &st) == 0 ? static_cast<int64_t>(st.st_size) / 1024 : 0;
    int64_t llPercent = llExtractKiB > 0 ? llKiB * 100 / llExtractKiB : 0;
    int64_t llValue = llPercent * 7 / 10;
    if (llValue > UPDT_PAYLOAD_PROGRESS_END) {
        llValue = UPDT_PAYLOAD_PROGRESS_END;
    }
    UPDTSetProgress('C', static_cast<int>(llValue));
}

// The child: xz with its standard output on the tar file. It never
// returns; its exit code is xz's, or 1 when xz cannot be started (the
// parent logs the failed command).
[[noreturn]] void RunXz(const char *szPayload, const char *szTar, const ChildEndWatch &watch)
{
    watch.RestoreMaskInChild();
    QLIBCFileLockCloseAll();
    int fd = open(szTar, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        QLIB_LOGERR("open %s fail [%m]", szTar);
        _exit(1);
    }
    if (fd != STDOUT_FILENO) {
        if (dup2(fd, STDOUT_FILENO) < 0) {
            QLIB_LOGERR("dup2 %s fail [%m]", szTar);
            _exit(1);
        }
        close(fd);
    }
    execl(XZ_PATH, XZ_PATH, "-cd", szPayload, static_cast<char *>(nullptr));
    QLIB_LOGERR("execl %s fail [%m]", XZ_PATH);
    _exit(1);
}

} // namespace

int UPDTDecompressPayload(const char *szPayload, const char *szTar, int64_t llExtractKiB)
{
    if (!szPayload || !szTar) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    // The command as the system's logs have always named it; no shell runs it.
    std::string cmd = std::string(XZ_PATH " -cd ") + szPayload + " > " + szTar;

    ChildEndWatch watch;
    pid_t pid = QLIBCProcFork();
    if (pid < 0) {
        QLIB_LOGERR("QLIBCProcFork fail[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (pid == 0) {
        RunXz(szPayload, szTar, watch);
    }

    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Without its status the archive cannot be trusted.
            QLIB_LOGERR("waitpid(%d) fail [%m]", static_cast<int>(pid));
            return -1;
        }
        ReportProgress(szTar, llExtractKiB);
        watch.WaitUpToOneSecond();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QLIB_LOGERR("UPDTExecute(%s) fail.", cmd.c_str());
        return -1;
    }
    return 0;
}
