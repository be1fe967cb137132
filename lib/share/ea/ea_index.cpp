// Tells the media indexer about a changed entry. The indexer can take long,
// so it runs in a grandchild that nobody waits for; only when that cannot
// be arranged does the caller run it itself.
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"
#include "qorv_findex.h"

namespace
{

// Maps mode to the indexer's option and runs the tool. A mode outside the five known ones runs
// nothing.
void RunIndexer(const char *szPath, const char *szOldPath, int mode)
{
    const char *szOpt = nullptr;
    switch (mode) {
    case QORV_EA_INDEX_ADD:
        szOpt = "-a";
        break;
    case QORV_EA_INDEX_ADD_DIR:
        szOpt = "-A";
        break;
    case QORV_EA_INDEX_DEL:
        szOpt = "-d";
        break;
    case QORV_EA_INDEX_DEL_DIR:
        szOpt = "-D";
        break;
    case QORV_EA_INDEX_RENAME:
        szOpt = "-N";
        break;
    default:
        return;
    }
    // The old path is passed only for a rename. Otherwise the array ends after szPath.
    const char *argv[] = {QORV_INDEX_TOOL, szOpt, szPath, mode == QORV_EA_INDEX_RENAME ? szOldPath : nullptr, nullptr};
    if (QLIBCProcExecv(QORV_INDEX_TOOL, const_cast<char *const *>(argv), 1) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to run exec. (%s)", __FILE_NAME__, __LINE__, strerror(errno));
    }
}

} // namespace

// Returns at once when the media index is unsupported, a path cannot be made absolute, or neither
// path lies where media is indexed.
void QORVEAIndex(const char *szPath, const char *szOldPath, int mode)
{
    if (!szPath || !IndexMediaIndexSupported()) {
        return;
    }
    char szAbs[4096];
    const char *szNew = IndexAbsPath(szPath, szAbs, sizeof(szAbs));
    if (!szNew) {
        return;
    }
    char szOldAbs[4096];
    const char *szOld = nullptr;
    int inRecycle = 0;
    // Every mode except rename needs only the new path to be indexed.
    if (mode != QORV_EA_INDEX_RENAME) {
        if (!IndexIsMediaIndexedPath(szNew, &inRecycle)) {
            return;
        }
    } else {
        if (!szOldPath) {
            syslog(LOG_ERR, "%s (%d) Require both old and new names.", __FILE_NAME__, __LINE__);
            return;
        }
        szOld = IndexAbsPath(szOldPath, szOldAbs, sizeof(szOldAbs));
        if (!szOld) {
            return;
        }
        int newInRecycle = 0;
        int oldInRecycle = 0;
        int newIndexed = IndexIsMediaIndexedPath(szNew, &newInRecycle);
        int oldIndexed = IndexIsMediaIndexedPath(szOld, &oldInRecycle);
        if (!newIndexed && !oldIndexed) {
            return;
        }
        // A rename into the recycle folder becomes a delete of the old path. The file or folder
        // kind is read from the new path, which exists after the rename.
        if (newInRecycle) {
            if (!oldIndexed) {
                return;
            }
            mode = ea::IsFolder(szNew) ? QORV_EA_INDEX_DEL_DIR : QORV_EA_INDEX_DEL;
            szNew = szOld;
        } else if (oldInRecycle) {
            if (!newIndexed) {
                return;
            }
            mode = QORV_EA_INDEX_ADD_DIR;
        }
    }
    // The child forks and exits at once, so the wait below returns quickly and the detached
    // grandchild is never left for the caller to reap. setsid moves it out of the caller's
    // session.
    pid_t pid = fork();
    if (pid == 0) {
        if (fork() == 0) {
            setsid();
            RunIndexer(szNew, szOld, mode);
            _exit(0);
        }
        _exit(0);
    }
    // When fork fails, the caller runs the indexer itself and waits for it.
    if (pid < 0) {
        QLIB_ERR_SET(ERR_FORK);
        RunIndexer(szNew, szOld, mode);
        return;
    }
    int status = 0;
    // The wait is retried only after a signal. Any other wait error returns without running the
    // indexer.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        QLIB_ERR_SET(ERR_FORK);
        RunIndexer(szNew, szOld, mode);
    }
}
