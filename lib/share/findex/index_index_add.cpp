// Reports a change to the media indexer and waits for it.
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_ea.h"
#include "qorv_findex.h"

void QORVIndexIndexAdd(const char *szPath, int mode)
{
    if (!szPath || !IndexMediaIndexSupported()) {
        return;
    }
    char szAbs[4096];
    const char *szArg = szPath;
    if (mode != QORV_FINDEX_REINDEX && mode != QORV_FINDEX_INDEX_O) {
        szArg = IndexAbsPath(szPath, szAbs, sizeof(szAbs));
        if (!szArg || !IndexIsMediaIndexedPath(szArg, nullptr)) {
            return;
        }
    }
    const char *szOption = nullptr;
    switch (mode) {
    case 1:
        szOption = "-a";
        break;
    case 2:
        szOption = "-D";
        break;
    case 3:
        szOption = "-A";
        break;
    case 8:
        szOption = "-O";
        break;
    case 9:
        szOption = "-o";
        break;
    default:
        QLIB_LOGERR("unknow index mode. (%d)", mode);
        return;
    }
    const char *rgszArgv[] = {QORV_INDEX_TOOL, szOption, szArg, nullptr};
    // The process helper lets the child be waited for whatever SIGCHLD's
    // disposition, and restores it afterwards.
    int ret = QLIBCProcExecv(QORV_INDEX_TOOL, const_cast<char *const *>(rgszArgv), 1);
    if (ret < 0 || ret == 255) {
        QLIB_LOGERR("Failed to run qorvindex, mode=%d. reason = %s", mode, ret < 0 ? "signal" : "exec failed");
    }
}
