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

// The marker lies in the working root, which another user may have
// replaced by a link before it was made root's: nothing is removed or
// created at the marker's name until the root is known to be root's own.
// Once it is, no other user can replace it ("/tmp" is sticky).
class Marker
{
  public:
    explicit Marker(const char *szTask)
        : path_(std::string(QORV_BKP_WORK_ROOT) + "/" + (szTask ? szTask : "") + ".lock"), safe_(bkp::SafeWorkRoot())
    {
    }
    void Remove() const
    {
        if (safe_) {
            unlink(path_.c_str());
        }
    }
    // The marker lives in a root-only folder, so creating it where it is
    // missing cannot be redirected.
    void Create() const
    {
        if (safe_) {
            int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd >= 0) {
                close(fd);
            }
        }
    }

  private:
    std::string path_;
    bool safe_;
};

} // namespace

int QORVCheckIfShareRestoring(PQLIBSZLIST pslShares, const char *szTask, QORVBKPCANCELFN pfnCancel)
{
    const Marker marker(szTask);
    marker.Remove();
    for (;;) {
        int ret = QORVBkpShareWorkingListMark(pslShares, QORV_BKP_STATE_BACKINGUP, QORV_BKP_STATE_RESTORING);
        if (ret == 0) {
            marker.Remove();
            return 0;
        }
        if (ret < 0) {
            marker.Remove();
            QLIB_LOGERR("QORVCheckIfShareRestoring() failed.");
            return -1;
        }
        if (pfnCancel && pfnCancel(1) != 0) {
            marker.Remove();
            return 1;
        }
        marker.Create();
        sleep(kWaitSeconds);
    }
}
