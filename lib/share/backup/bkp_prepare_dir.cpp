// The calling process's working folder "/tmp/backup/<pid>". The folder
// above is kept private to root, so no other user can plant a link where a
// backup program will write.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_backup_int.h"
#include "qorv_bkpconf.h"

char *QORVBkpPrepareDir(void)
{
    char szPath[64];
    snprintf(szPath, sizeof(szPath), "%s/%d", QORV_BKP_WORK_ROOT, static_cast<int>(getpid()));
    if (!bkp::SafeWorkRoot() || QORVBkpMkdirP(szPath) != 0) {
        QLIB_LOGERR("QORVBkpPrepareDir() %s failed.", szPath);
        return nullptr;
    }
    char *szOut = strdup(szPath);
    if (!szOut) {
        QLIB_LOGERR("Out of memory.");
    }
    return szOut;
}
