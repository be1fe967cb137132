// Whether a program runs, from the short process list read straight from
// "/bin/ps" through a pipe.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "qlib_proc.h"
#include "qlib_proc_int.h"

int QLIBCProcIsRunning(const char *szName)
{
    if (!szName) {
        return 0;
    }
    std::string list;
    int status = 0;
    {
        int rgfd[2];
        if (pipe2(rgfd, O_CLOEXEC) != 0) {
            return 0;
        }
        ReapableChildren reapable;
        pid_t pid = ProcIStartPs(QLIB_PS_SHORT_OPTION, rgfd[1]);
        close(rgfd[1]);
        if (pid < 0) {
            close(rgfd[0]);
            return 0;
        }
        // All of it before the wait: a long list would fill the pipe.
        char buf[4096];
        for (;;) {
            ssize_t cb = read(rgfd[0], buf, sizeof(buf));
            if (cb < 0 && errno == EINTR) {
                continue;
            }
            if (cb <= 0) {
                break;
            }
            list.append(buf, static_cast<size_t>(cb));
        }
        close(rgfd[0]);
        if (ProcIWaitChild(pid, &status) != pid || ProcIExitResult(status) != 0) {
            return 0;
        }
    }

    std::string_view rest(list);
    while (!rest.empty()) {
        size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        if (ProcILineRunsProgram(line, szName) && line.find("grep") == std::string_view::npos) {
            return 1;
        }
    }
    return 0;
}
