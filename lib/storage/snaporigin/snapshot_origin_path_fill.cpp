// Records the origin devices that exist for the volumes of a space list.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform.h"
#include "qlib_fd.h"
#include "qlib_str.h"
#include "qorv_snaporigin.h"

void SnapshotOriginPathFill(SPACE_INFO *pList)
{
    for (SPACE_INFO *pSpace = pList; pSpace; pSpace = pSpace->pNext) {
        if (pSpace->nType != SPACE_TYPE_VOLUME) {
            continue;
        }
        // References that are not "/volume<N>" give no path and are skipped.
        char *szPath = SnapshotOriginDevPathGet(pSpace->szReference);
        if (!szPath) {
            continue;
        }
        // O_PATH only resolves the node and does not open the device itself, so fstat can check
        // its type without I/O on the disk.
        FdGuard fd(open(szPath, O_PATH | O_CLOEXEC));
        struct stat st;
        // Only a block device counts. A missing node, or a node of another kind, leaves
        // szSnapOrigin as it was rather than clearing it.
        if (fd.fd >= 0 && PLATFstat(fd.fd, &st) == 0 && S_ISBLK(st.st_mode)) {
            (void)snprintf(pSpace->szSnapOrigin, sizeof(pSpace->szSnapOrigin), "%s", szPath);
        }
        QLIBCStrFree(szPath);
    }
}
