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
    const char *szEnvPath = getenv("PATH");
    std::string path = szEnvPath ? szEnvPath : "";

    ReapableChildren reapable;
    pid_t pid = fork();
    if (pid < 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (pid == 0) {
        ProcICleanChild();
        if (dup2(inChild.fd, 0) < 0 || dup2(outChild.fd, 1) < 0) {
            _exit(255);
        }
        clearenv();
        if (szEnvPath) {
            setenv("PATH", path.c_str(), 1);
        }
        execv(szPath, rgszArgv);
        _exit(255);
    }
    inChild.Close();
    outChild.Close();

    // Feed the input and gather the output at the same time: a tool may
    // answer before it has read everything, and either pipe can fill up.
    size_t cbSent = 0, cbKept = 0;
    if (cbInput == 0) {
        shutdown(inParent.fd, SHUT_WR);
        inParent.Close();
    }
    bool blFailed = false;
    while (outParent.fd >= 0) {
        pollfd rgPoll[2] = {{outParent.fd, POLLIN, 0}, {inParent.fd, POLLOUT, 0}};
        int cPoll = inParent.fd >= 0 ? 2 : 1;
        if (poll(rgPoll, cPoll, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            blFailed = true;
            break;
        }
        if (cPoll == 2 && rgPoll[1].revents) {
            ssize_t cb = send(inParent.fd, pInput + cbSent, cbInput - cbSent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (cb > 0) {
                cbSent += static_cast<size_t>(cb);
            }
            if ((cb < 0 && errno != EINTR && errno != EAGAIN) || cbSent == cbInput) {
                // Sent, or the tool will read no more of it.
                shutdown(inParent.fd, SHUT_WR);
                inParent.Close();
            }
        }
        if (rgPoll[0].revents) {
            char buf[4096];
            ssize_t cb = read(outParent.fd, buf, sizeof(buf));
            if (cb < 0 && errno == EINTR) {
                continue;
            }
            if (cb <= 0) {
                outParent.Close();
                break;
            }
            if (szOut) {
                size_t cbCopy = static_cast<size_t>(cb);
                if (cbCopy > cbOut - 1 - cbKept) {
                    cbCopy = cbOut - 1 - cbKept;
                }
                memcpy(szOut + cbKept, buf, cbCopy);
                cbKept += cbCopy;
                szOut[cbKept] = '\0';
            }
        }
    }
    inParent.Close();
    outParent.Close();

    int status = 0;
    int ret = -1;
    if (ProcIWaitChild(pid, &status) == pid) {
        ret = ProcIExitResult(status);
    }
    if (ret == -1 || blFailed) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return ret;
}
