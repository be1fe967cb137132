// Whether a process exists, also one of another user (the kernel then
// refuses the signal but admits that the process is there).
#include <signal.h>

#include <cerrno>

#include "qlib_proc.h"

int QLIBCProcAlive(pid_t pid)
{
    // 0 and negative ids name process groups, not a process.
    if (pid <= 0) {
        return 0;
    }
    return kill(pid, 0) == 0 || errno == EPERM ? 1 : 0;
}
