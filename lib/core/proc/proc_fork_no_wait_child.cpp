// Detaches slow work (mail, SMS, push) from the caller: a grandchild does
// it and is adopted by init, so the caller neither waits for it nor leaves
// a zombie behind. The caller collects only its own first child.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qlib_proc_int.h"

int QLIBCProcForkNoWaitChild()
{
    (void)fflush(nullptr);
    ReapableChildren reapable;
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid > 0) {
        // Only this child: another child's status belongs to its own waiter.
        int status = 0;
        ProcIWaitChild(pid, &status);
        return 1;
    }

    pid_t grandchild = fork();
    if (grandchild < 0) {
        QLIB_LOGERR("Failed to fork(). errno=[%d/%m]", errno);
        _exit(255);
    }
    if (grandchild > 0) {
        _exit(0);
    }
    sleep(1);
    ProcIStdStreamsToNull();
    return 0;
}
