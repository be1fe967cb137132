// Tells ext3 from ext4 for the volume that holds a path.
#include "qlib_err.h"
#include "qorv_fs.h"

int QORVFSGetExtTypeByVolPath(const char *szVolPath)
{
    if (!szVolPath) {
        QLIB_LOGERR("bad parameter");
        return -1;
    }
    char szDevPath[64];
    if (QORVFSVolPathToDevPath(szVolPath, szDevPath, sizeof(szDevPath)) != 0) {
        return -1;
    }
    return QORVFSGetExtType(szDevPath);
}
