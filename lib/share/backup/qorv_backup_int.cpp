#include "qorv_backup_int.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_shareenc.h"

namespace bkp
{

bool SafeWorkRoot()
{
    // A folder of this user's that others could write may hold their names
    // already: it is refused, not taken over.
    struct stat st;
    if (lstat(QORV_BKP_WORK_ROOT, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 022) != 0) {
        QLIB_LOGERR("[%s] is not a private folder", QORV_BKP_WORK_ROOT);
        return false;
    }
    // Another user may have planted a link, a file or a folder of its own
    // at the name before the first backup: it is cleared away and the
    // folder made root's again, so a plant can neither redirect the
    // working files nor stop every backup.
    if (QLIBCFdDirMakeOwn(QORV_BKP_WORK_ROOT, 0755) != 0) {
        QLIB_LOGERR("mkdir [%s] fail: it is not a private folder, errno=%d/%m", QORV_BKP_WORK_ROOT, errno);
        return false;
    }
    return true;
}

// The list is rewritten through a new file and rename(), so the hold is
// on a lock file beside it that is never replaced.
WorkingListHold::WorkingListHold()
{
    if (!SafeWorkRoot()) {
        openFailed_ = true;
        return;
    }
    int fdList = open(QORV_BKP_SHARE_WORKING_LIST, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fdList < 0) {
        openFailed_ = true;
        return;
    }
    close(fdList);
    fd_ = open(QORV_BKP_SHARE_WORKING_LIST ".lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        openFailed_ = true;
        return;
    }
    while (flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return;
        }
    }
    held_ = true;
}

WorkingListHold::~WorkingListHold()
{
    Release();
}

bool WorkingListHold::Release()
{
    bool ok = true;
    if (fd_ >= 0) {
        if (held_ && flock(fd_, LOCK_UN) != 0) {
            ok = false;
        }
        close(fd_);
        fd_ = -1;
        held_ = false;
    }
    return ok;
}

std::string DataPath(const QORVSHARE *pShare, bool &ok)
{
    ok = true;
    if (!(pShare->status & QORV_SHARE_STATUS_ENCRYPTED)) {
        return pShare->szPath ? pShare->szPath : "";
    }
    QORVSHAREENCACTION action = {};
    action.pShare = const_cast<PQORVSHARE>(pShare);
    if (QLIBCCopyOut(action.szName, sizeof(action.szName), pShare->szName ? pShare->szName : "") != 0 ||
        QORVShareEncryptionPathGet(&action) != 0) {
        QLIB_LOGERR("get encpath [%s] failed.", pShare->szName ? pShare->szName : "");
        ok = false;
        return "";
    }
    return action.szEncPath;
}

} // namespace bkp
