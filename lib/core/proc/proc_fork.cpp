// fork() for work the system does in a child of its own: the child's
// standard streams go to "/dev/null".
#include <unistd.h>

#include <cstdio>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qlib_proc_int.h"

pid_t QLIBCProcFork()
{
    // Unwritten output would otherwise be written by both processes.
    (void)fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        QLIB_LOGERR("fork error, errno=%m");
        return -1;
    }
    if (pid == 0) {
        ProcIStdStreamsToNull();
    }
    return pid;
}
