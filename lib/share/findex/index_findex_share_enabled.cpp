// Whether the share holding a path keeps a file index.
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int IndexFindexShareEnabled(const char *szPath)
{
    if (!szPath) {
        return 0;
    }
    findex::ShareOf share(szPath);
    return share.p && (share.p->status & QORV_SHARE_STATUS_FILEINDEX) ? 1 : 0;
}
