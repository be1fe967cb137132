// Removes a working folder and frees its path.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"

int QORVBkpRemoveWorkDir(char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("Input bad parameter.");
        return -1;
    }
    QORVBkpRemoveDir(szPath);
    free(szPath);
    return 0;
}
