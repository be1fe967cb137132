// Runs a tool with a few arguments and waits for it: the way nearly every
// part of the system runs its tools. The child is clean: "/dev/null" as its
// streams, no lock file of the caller, its own session, "/" as working
// folder and only PATH of the environment.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qlib_proc_int.h"

int QLIBCProcExec(const char *szPath, const char *szArg1, const char *szArg2, const char *szArg3, const char *szArg4)
{
    if (!szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Argument 0 is the path; the list ends at the first null argument.
    const char *rgszArgv[6] = {szPath};
    int cArgs = 1;
    for (const char *szArg : {szArg1, szArg2, szArg3, szArg4}) {
        if (!szArg) {
            break;
        }
        rgszArgv[cArgs++] = szArg;
    }
    rgszArgv[cArgs] = nullptr;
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
        clearenv();
        if (szEnvPath) {
            setenv("PATH", path.c_str(), 1);
        }
        execv(szPath, const_cast<char *const *>(rgszArgv));
        _exit(255);
    }

    int status = 0;
    int ret;
    if (ProcIWaitChild(pid, &status) == pid) {
        ret = ProcIExitResult(status);
    } else {
        // The status was collected elsewhere (a handler of the caller's).
        ret = errno == ECHILD ? 0 : -1;
    }
    if (ret == -1) {
        QLIB_ERR_SET(ERR_EXEC);
    }
    return ret;
}
