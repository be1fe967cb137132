// Closes the layer file opened with QORVVirtualSpaceLayerOpen: a stream
// that could write is archived before the lock is given back, so the copy
// is the file the writer left.
#include <fcntl.h>

#include "qlib_err.h"
#include "qorv_vspace.h"

int QORVVirtualSpaceLayerClose(FILE *fp, FILE **ppLock)
{
    int ret = 0;
    if (fp) {
        int flags = fcntl(fileno(fp), F_GETFL);
        bool blWritten = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
        if (fclose(fp) != 0) {
            QLIB_LOGERR("failed to close %s, errno=%m", VSPACE_LAYER_FILE);
            QLIB_ERR_SET(ERR_WRITE);
            ret = -1;
        } else if (blWritten && QORVVirtualSpaceLayerArchive() != 0) {
            ret = -1;
        }
    }
    QORVVirtualSpaceLayerUnlock(ppLock);
    return ret;
}
