// Makes the folder that will take an entry's streams: the EA folder is kept
// when it exists, a per-entry folder of the older layout starts empty.
#include <sys/stat.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ea.h"
#include "qorv_ea_int.h"

int EACopyPrepareDir(int mode, const char *szPath, char *szBuf, int cbBuf)
{
    if (QORVEADirPath(mode == 0 ? 0 : 1, szPath, szBuf, cbBuf) != 0) {
        QLIB_LOGERR("Failed to get EA path of %s.\n", szPath ? szPath : "");
        return -1;
    }
    struct stat st;
    if (lstat(szBuf, &st) != 0) {
        return QORVEAMkdir(mode == 0 ? 1 : 0, szBuf) == 0 ? 0 : -1;
    }
    if (mode != 0) {
        return 0;
    }
    if (!ea::RunTool("/bin/rm", "-rf", szBuf)) {
        QLIB_LOGERR("Failed to rm -rf %s.\n", szBuf);
        return -1;
    }
    return QORVEAMkdir(0, szBuf) == 0 ? 0 : -1;
}
