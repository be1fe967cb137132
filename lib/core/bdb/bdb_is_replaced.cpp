// Tells whether another process renamed a rebuilt file over the one a
// handle holds open: Berkeley DB keeps the pages this process has read, so
// the deprecated mark written into the old file may never show through
// the handle, while the file's identity cannot be stale. The name is looked
// at itself: a link put in a part's place stands for no part.
#include <sys/stat.h>

#include "qlib_bdb.h"

int QLIBCBdbIsReplaced(PQLIBBDB pDb, const char *szPath)
{
    if (!pDb || !pDb->pDb) {
        return 0;
    }
    int fd = pDb->pDb->fd(pDb->pDb);
    struct stat stOpen;
    struct stat stPath;
    if (fd < 0 || fstat(fd, &stOpen) != 0) {
        return 0;
    }
    if (lstat(szPath, &stPath) != 0) {
        return 1;
    }
    return stOpen.st_dev != stPath.st_dev || stOpen.st_ino != stPath.st_ino ? 1 : 0;
}
