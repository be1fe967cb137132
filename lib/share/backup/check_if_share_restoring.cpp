// Before a backup starts: waits while a live process restores one of the
// shares, leaving a marker file for the user interface meanwhile, then
// marks the shares as being backed up.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_backup_int.h"
#include "qorv_bkpconf.h"

namespace
{
// The wait between two looks; short in tests through the environment
// would be a second way in, so it is fixed.
const unsigned kWaitSeconds = 15;
} // namespace

int QORVCheckIfShareRestoring(PQLIBSZLIST pslShares, const char *szTask, QORVBKPCANCELFN pfnCancel)
{
    std::string marker = std::string(QORV_BKP_WORK_ROOT) + "/" + (szTask ? szTask : "") + ".lock";
    unlink(marker.c_str());
    for (;;) {
        int ret = QORVBkpShareWorkingListMark(pslShares, QORV_BKP_STATE_BACKINGUP, QORV_BKP_STATE_RESTORING);
        if (ret == 0) {
            unlink(marker.c_str());
            return 0;
        }
        if (ret < 0) {
            unlink(marker.c_str());
            QLIB_LOGERR("QORVCheckIfShareRestoring() failed.");
            return -1;
        }
        if (pfnCancel && pfnCancel(1) != 0) {
            unlink(marker.c_str());
            return 1;
        }
        if (bkp::SafeWorkRoot()) {
            int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                close(fd);
            }
        }
        sleep(kWaitSeconds);
    }
}
