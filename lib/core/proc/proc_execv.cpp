// Runs an argument vector with "/dev/null" as its streams, waiting for it
// or not. Everything else (environment, folder, session) is the caller's.
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_proc.h"
#include "qlib_proc_int.h"

int QLIBCProcExecv(const char *szPath, char *const rgszArgv[], int fWait)
{
    if (!szPath || !rgszArgv) {
        return -1;
    }
    // posix_spawn lends the child the caller's memory until the exec, so a
    // start costs the same whatever the caller's size, where fork() copies
    // its page tables: the folder copy starts a tool for every new folder.
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    bool ready = ProcISpawnStreamsToNull(&actions);
    ReapableChildren reapable;
    pid_t pid = -1;
    int err = ready ? posix_spawn(&pid, szPath, &actions, nullptr, rgszArgv, environ) : ENOMEM;
    (void)posix_spawn_file_actions_destroy(&actions);
    if (err == EAGAIN || err == ENOMEM) {
        return -1;
    }
    if (err != 0) {
        // A program that cannot start counts as one ended by a signal, the
        // result of a child that never ran; one not waited for was started
        // as far as the caller can tell.
        return fWait ? -1 : 0;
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
