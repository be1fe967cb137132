// Removes a working folder and frees its path.
#include <cstdlib>

#include "qorv_backup.h"
#include "qorv_bkpconf.h"

int QORVBkpRemoveWorkDir(char *szPath)
{
    if (!szPath) {
        QORV_BKP_LOG(QORV_BKP_MOD_COMMON, "Input bad parameter.");
        return -1;
    }
    QORVBkpRemoveDir(szPath);
    free(szPath);
    return 0;
}
