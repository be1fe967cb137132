// Runs the hooks of a change, before ("--pre") or after ("--post") it.
// They run one after the other in a child of their own, so the caller's
// environment, working folder and streams are never touched; each gets 2
// seconds. A hook's own failure is never reported: only a run that could
// not happen at all fails. Without a hook for the event nothing is forked:
// the child would only set up an environment nobody reads.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_plugin.h"
#include "qorv_plugin_int.h"

namespace
{

void LogFailure()
{
    QLIB_LOGERR("Plugin action Failed [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
}

// The environment of the hooks: PATH and the variables of the change.
bool SetEnvironment(PQLIBSZHASH pshArg)
{
    if (clearenv() != 0 || setenv("PATH", QORV_PLUGIN_ENV_PATH, 1) != 0) {
        return false;
    }
    if (!pshArg) {
        return true;
    }
    PQLIBSZLIST pslKeys = QLIBCSzListAlloc(1024);
    if (!pslKeys || QLIBCSzHashEnumKey(pshArg, &pslKeys) < 0) {
        QLIBCSzListFree(pslKeys);
        return false;
    }
    bool ok = true;
    for (int i = 0; ok && i < static_cast<int>(pslKeys->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(pslKeys, i);
        const char *szValue = QLIBCSzHashGetValue(pshArg, szKey);
        ok = szValue && setenv(szKey, szValue, 1) == 0;
    }
    QLIBCSzListFree(pslKeys);
    return ok;
}

[[noreturn]] void RunHooks(int nAction, const PLUGIN_COMMON_DATA *pst)
{
    // The caller's lock files stay the caller's: no hook holds one.
    QLIBCFileLockCloseAll();
    if (!SetEnvironment(pst->pshArg)) {
        _exit(1);
    }
    const char *szArg = nAction == QORV_PLUGIN_PRE ? "--pre" : "--post";
    int cHooks = pst->pslPlugin ? static_cast<int>(pst->pslPlugin->nItem) : 0;
    for (int i = 0; i < cHooks; ++i) {
        const char *szPath = QLIBCSzListGet(pst->pslPlugin, i);
        if (!szPath) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            QLIB_LOGERR("Fail to execute service plugin script (%s %d) [0x%04X %s:%d]", "(null)", nAction,
                        QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            continue;
        }
        // Asked once at init; a file replaced since by one root should not
        // run is passed over.
        int err = PluginICheckFile(szPath);
        if (err != 0) {
            QLIB_ERR_SET(err);
            QLIB_LOGERR("Fail to execute service plugin script (%s %d) [0x%04X %s:%d]", szPath, nAction, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            continue;
        }
        if (QLIBCProcTimedExecWithEnv(QORV_PLUGIN_TIME_LIMIT, szPath, szArg, static_cast<char *>(nullptr)) < 0) {
            QLIB_LOGERR("Fail to execute service plugin script (%s %d) [0x%04X %s:%d]", szPath, nAction, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        }
    }
    _exit(0);
}

} // namespace

int QORVPluginAction(int nAction, PLUGIN_COMMON_DATA *pstPluginCommonData)
{
    PluginIErrKeeper keeper;
    if (!pstPluginCommonData || (nAction != QORV_PLUGIN_PRE && nAction != QORV_PLUGIN_POST)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        LogFailure();
        return -1;
    }
    if (pstPluginCommonData->blInit == 0 || !pstPluginCommonData->pslPlugin ||
        pstPluginCommonData->pslPlugin->nItem == 0) {
        return 0;
    }

    ReapableChildren reapable;
    pid_t pid = QLIBCProcFork();
    if (pid < 0) {
        QLIB_ERR_SET(ERR_FORK);
        LogFailure();
        return -1;
    }
    if (pid == 0) {
        RunHooks(nAction, pstPluginCommonData);
    }
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QLIB_ERR_SET(ERR_EXTERNAL);
        LogFailure();
        return -1;
    }
    return 0;
}
