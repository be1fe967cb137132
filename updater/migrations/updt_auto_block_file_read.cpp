// Reads a whole auto-block record file under its shared lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "migrations.h"
#include "qlib_err.h"
#include "qorv_firewall.h"

int UPDTAutoBlockFileRead(const char *szPath, char **ppBuf)
{
    struct stat st;
    if (stat(szPath, &st) != 0) {
        if (errno == ENOENT) {
            QLIB_LOGERR("file does not exists [%s], errno=[%d/%m]", szPath, errno);
            return 0;
        }
        QLIB_LOGERR("Can't not stat file [%s], errno=[%d/%m]", szPath, errno);
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    int fd = QORVAutoBlockFileOpen(szPath, O_RDONLY | O_CLOEXEC, LOCK_SH | LOCK_NB);
    if (fd < 0) {
        QLIB_LOGERR("Fail to open [%s], errno=[%d/%m]", szPath, errno);
        return -1;
    }
    int ret = -1;
    struct stat stOpen;
    void *pMap = MAP_FAILED;
    if (fstat(fd, &stOpen) == 0 && stOpen.st_size > 0 && stOpen.st_size < 0x7fffffff) {
        pMap = mmap(nullptr, static_cast<size_t>(stOpen.st_size), PROT_READ, MAP_SHARED, fd, 0);
    } else {
        errno = stOpen.st_size == 0 ? EINVAL : errno;
    }
    if (pMap == MAP_FAILED) {
        QLIB_LOGERR("mmap() failed!! errno=[%d/%m]", errno);
        QLIB_ERR_SET(0x3D00);
    } else {
        size_t cb = static_cast<size_t>(stOpen.st_size);
        char *pBuf = static_cast<char *>(malloc(cb));
        if (pBuf) {
            memcpy(pBuf, pMap, cb);
            *ppBuf = pBuf;
            ret = static_cast<int>(cb);
        } else {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        }
        munmap(pMap, cb);
    }
    QORVAutoBlockFileClose(fd);
    return ret;
}
