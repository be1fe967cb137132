// After a restore the share's media and file index are rebuilt, unless the
// share is an encrypted one whose store is locked.
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_findex.h"
#include "qorv_share.h"

int QORVBkpReindexShare(const char *szName)
{
    if (!szName) {
        QLIB_LOGERR("Bad parameters!");
        return -1;
    }
    std::string name(szName);
    if (!name.empty() && name[0] == '@') {
        name = name.size() >= 2 ? name.substr(1, name.size() - 2) : "";
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(name.c_str(), &pShare) != 0 || !pShare) {
        return -1;
    }
    uint32_t locked = QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED;
    if ((pShare->status & locked) != locked && pShare->szPath) {
        QORVIndexIndexAdd(pShare->szPath, 3);
        QORVIndexFindexAdd(pShare->szPath, nullptr, QORV_FINDEX_REINDEX);
    }
    QORVShareFree(pShare);
    return 0;
}
