// Makes sure a regular file exists, creating it empty when it does not. An
// existing file is never truncated.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qlib_err.h"
#include "qlib_file.h"

int QLIBCFileTouch(const char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (stat(szPath, &st) == 0 && S_ISREG(st.st_mode)) {
        return 0;
    }
    int fd = open(szPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        QLIB_LOGERR("file exist: %s, errno=%m", szPath);
        return -1;
    }
    close(fd);
    return 0;
}
