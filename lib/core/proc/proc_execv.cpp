// Runs an argument vector with "/dev/null" as its streams, waiting for it
// or not. Everything else (environment, folder, session) is the caller's.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "qlib_proc.h"
#include "qlib_proc_int.h"

int QLIBCProcExecv(const char *szPath, char *const rgszArgv[], int fWait)
{
    if (!szPath || !rgszArgv) {
        return -1;
    }
    ReapableChildren reapable;
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        ProcIStdStreamsToNull();
        execv(szPath, rgszArgv);
        // The caller sees a program that cannot start as ended by a signal;
        // no core file is left in its folder.
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        abort();
    }
    if (!fWait) {
        return 0;
    }
    int status = 0;
    if (ProcIWaitChild(pid, &status) != pid) {
        return -1;
    }
    return ProcIExitResult(status);
}
