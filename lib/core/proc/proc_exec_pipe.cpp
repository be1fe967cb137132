// Runs a tool that takes its input on its standard input and answers on its
// standard output: the way a secret reaches a tool without showing in its
// command line, which every user can read in "/proc/<pid>/cmdline". The
// child is clean as with QLIBCProcExec; its input goes through a socket
// pair, so a tool that ends before reading all of it costs this process no
// SIGPIPE.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_proc.h"
#include "qlib_proc_int.h"

namespace
{

// The caller's answer buffer. An answer that does not fit is still read to
// its end, so the tool is never left blocked on a full pipe, but none of it
// is handed back: a cut answer (a key, a reply line) would pass for a whole
// one.
struct Answer {
    char *szOut;
    size_t cbOut;
    size_t cbKept = 0;
    bool blTooBig = false;

    void Keep(const char *pData, size_t cb)
    {
        if (!szOut || blTooBig) {
            return;
        }
        if (cb > cbOut - 1 - cbKept) {
            // What was kept may be a secret: it goes, not just its end.
            explicit_bzero(szOut, cbKept);
            szOut[0] = '\0';
            blTooBig = true;
            return;
        }
        memcpy(szOut + cbKept, pData, cb);
        cbKept += cb;
        szOut[cbKept] = '\0';
    }
};

// Forks the clean child with its standard input and output on the given
// ends; the child's pid to the caller, -1 when fork fails.
pid_t StartChild(const char *szPath, char *const rgszArgv[], int fdIn, int fdOut)
{
    // Read before the fork: the child must not allocate.
    const char *szEnvPath = getenv("PATH");
    std::string path = szEnvPath ? szEnvPath : "";
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    ProcICleanChild();
    if (dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0) {
        _exit(255);
    }
    clearenv();
    if (szEnvPath) {
        setenv("PATH", path.c_str(), 1);
    }
    execv(szPath, rgszArgv);
    _exit(255);
}

// Feeds the input and gathers the output at the same time: a tool may
// answer before it has read everything, and either pipe can fill up. False
// when poll() fails; both ends are closed on return.
bool Exchange(FdGuard &in, FdGuard &out, const char *pInput, size_t cbInput, Answer *pAnswer)
{
    size_t cbSent = 0;
    if (cbInput == 0) {
        shutdown(in.fd, SHUT_WR);
        in.Close();
    }
    bool blFailed = false;
    while (out.fd >= 0) {
        pollfd rgPoll[2] = {{out.fd, POLLIN, 0}, {in.fd, POLLOUT, 0}};
        int cPoll = in.fd >= 0 ? 2 : 1;
        if (poll(rgPoll, cPoll, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            blFailed = true;
            break;
        }
        if (cPoll == 2 && rgPoll[1].revents) {
            ssize_t cb = send(in.fd, pInput + cbSent, cbInput - cbSent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (cb > 0) {
                cbSent += static_cast<size_t>(cb);
            }
            if ((cb < 0 && errno != EINTR && errno != EAGAIN) || cbSent == cbInput) {
                // Sent, or the tool will read no more of it.
                shutdown(in.fd, SHUT_WR);
                in.Close();
            }
        }
        if (rgPoll[0].revents) {
            char buf[4096];
            ssize_t cb = read(out.fd, buf, sizeof(buf));
            if (cb < 0 && errno == EINTR) {
                continue;
            }
            if (cb <= 0) {
                break;
            }
            pAnswer->Keep(buf, static_cast<size_t>(cb));
        }
    }
    in.Close();
    out.Close();
    return !blFailed;
}

} // namespace

int QLIBCProcExecPipe(const char *szPath, char *const rgszArgv[], const char *pInput, size_t cbInput, char *szOut,
                      size_t cbOut)
{
    if (!szPath || !rgszArgv || (!pInput && cbInput > 0) || (szOut && cbOut == 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (szOut) {
        szOut[0] = '\0';
    }
    int rgfdIn[2], rgfdOut[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, rgfdIn) != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    FdGuard inParent(rgfdIn[0]), inChild(rgfdIn[1]);
    if (pipe2(rgfdOut, O_CLOEXEC) != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    FdGuard outParent(rgfdOut[0]), outChild(rgfdOut[1]);

    ReapableChildren reapable;
    pid_t pid = StartChild(szPath, rgszArgv, inChild.fd, outChild.fd);
    if (pid < 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    inChild.Close();
    outChild.Close();

    Answer answer{szOut, cbOut};
    bool blExchanged = Exchange(inParent, outParent, pInput, cbInput, &answer);
    int status = 0;
    int ret = -1;
    if (ProcIWaitChild(pid, &status) == pid) {
        ret = ProcIExitResult(status);
    }
    if (ret == -1 || !blExchanged) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (answer.blTooBig) {
        QLIB_LOGERR("the answer of %s does not fit in %zu bytes", szPath, cbOut);
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    return ret;
}
