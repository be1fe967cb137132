// Removes the layer line of one space, or the whole layer file, under the
// exclusive layer lock.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceLayerDelete(const char *szUuid, int blArchive)
{
    // With no layer file there is no line to remove, so this succeeds without taking the lock or
    // archiving.
    if (access(VSPACE_LAYER_FILE, F_OK) != 0) {
        return 0;
    }
    {
        // The guard gives the lock back when the block ends, on each return inside it too, so the
        // archive runs unlocked.
        vspace::LockGuard lock;
        if (QORVVirtualSpaceLayerLock(LOCK_EX, &lock.fp) != 0) {
            return -1;
        }
        // A UUID removes only that space's line; null unlinks the whole file, and a file already
        // gone counts as removed.
        if (szUuid) {
            int ret = QLIBCFileRemoveKey(VSPACE_LAYER_FILE, szUuid);
            if (ret < 0) {
                QLIB_LOGERR("failed to remove key (%s) of %s. ret = %d [0x%04X %s:%d]", szUuid, VSPACE_LAYER_FILE, ret,
                            QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
                return -1;
            }
        } else if (unlink(VSPACE_LAYER_FILE) != 0 && errno != ENOENT) {
            QLIB_LOGERR("failed to remove %s, errno=%m", VSPACE_LAYER_FILE);
            QLIB_ERR_SET(ERR_WRITE);
            return -1;
        }
    }
    // After an unlink the archive finds no file and keeps its old copy.
    if (blArchive && QORVVirtualSpaceLayerArchive() != 0) {
        return -1;
    }
    return 0;
}
