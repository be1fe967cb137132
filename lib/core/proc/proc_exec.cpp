// Runs a tool with a few arguments and waits for it: the way nearly every
// part of the system runs its tools. The child is clean: "/dev/null" as its
// streams, no lock file of the caller, its own session, "/" as working
// folder and only PATH of the environment.
#include <spawn.h>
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
    // Only PATH goes to the child, when the caller has one.
    const char *szEnvPath = getenv("PATH");
    std::string path = szEnvPath ? std::string("PATH=") + szEnvPath : "";
    char *rgszEnv[2] = {szEnvPath ? path.data() : nullptr, nullptr};

    // posix_spawn lends the child the caller's memory until the exec, so a
    // start costs the same whatever the caller's size, where fork() copies
    // its page tables. The caller's lock files are close-on-exec.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (posix_spawnattr_init(&attr) != 0) {
        (void)posix_spawn_file_actions_destroy(&actions);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    bool ready = ProcISpawnStreamsToNull(&actions) && posix_spawn_file_actions_addchdir_np(&actions, "/") == 0 &&
                 posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID) == 0;
    ReapableChildren reapable;
    pid_t pid = -1;
    int err = ready ? posix_spawn(&pid, szPath, &actions, &attr, const_cast<char *const *>(rgszArgv), rgszEnv) : ENOMEM;
    (void)posix_spawnattr_destroy(&attr);
    (void)posix_spawn_file_actions_destroy(&actions);
    if (err == EAGAIN || err == ENOMEM) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    if (err != 0) {
        return 255; // the exit code of a child whose program cannot start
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
