// The calling process's working folder "/tmp/backup/<pid>". The folder
// above is kept private to root, so no other user can plant a link where a
// backup program will write.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_backup_int.h"
#include "qorv_bkpconf.h"

char *QORVBkpPrepareDir(void)
{
    const std::string path = std::string(QORV_BKP_WORK_ROOT) + "/" + std::to_string(getpid());
    if (!bkp::SafeWorkRoot() || QORVBkpMkdirP(path.c_str()) != 0) {
        QLIB_LOGERR("QORVBkpPrepareDir() %s failed.", path.c_str());
        return nullptr;
    }
    char *szOut = strdup(path.c_str());
    if (!szOut) {
        QLIB_LOGERR("Out of memory.");
    }
    return szOut;
}
