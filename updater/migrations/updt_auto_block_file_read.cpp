// Reads a whole auto-block record file under its shared lock.
//
// The failed-login list lives in "/tmp", where a local user may plant its
// name first: a link or a hard link to a file of root's would have the
// conversion copy that file's bytes into a list everyone may read. In a
// folder others can write only a regular file of root's with one link is
// read, opened without following a link; anything else is left alone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qorv_firewall.h"

namespace
{

bool IsRootsOwnFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1;
}

// Copies the mapped file into a new buffer: its size, or -1.
int CopyMapped(int fd, const struct stat &st, char **ppBuf)
{
    if (st.st_size <= 0 || st.st_size >= 0x7fffffff) {
        errno = st.st_size == 0 ? EINVAL : EFBIG;
        QLIB_LOGERR("mmap() failed!! errno=[%d/%m]", errno);
        QLIB_ERR_SET(ERR_MMAP);
        return -1;
    }
    size_t cb = static_cast<size_t>(st.st_size);
    void *pMap = mmap(nullptr, cb, PROT_READ, MAP_SHARED, fd, 0);
    if (pMap == MAP_FAILED) {
        QLIB_LOGERR("mmap() failed!! errno=[%d/%m]", errno);
        QLIB_ERR_SET(ERR_MMAP);
        return -1;
    }
    char *pBuf = static_cast<char *>(malloc(cb));
    if (!pBuf) {
        munmap(pMap, cb);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(pBuf, pMap, cb);
    munmap(pMap, cb);
    *ppBuf = pBuf;
    return static_cast<int>(cb);
}

} // namespace

int UPDTAutoBlockFileRead(const char *szPath, char **ppBuf)
{
    bool fShared = MIGRInSharedFolder(szPath);
    struct stat st;
    if ((fShared ? lstat(szPath, &st) : stat(szPath, &st)) != 0) {
        if (errno == ENOENT) {
            QLIB_LOGERR("file does not exists [%s], errno=[%d/%m]", szPath, errno);
            return 0;
        }
        QLIB_LOGERR("Can't not stat file [%s], errno=[%d/%m]", szPath, errno);
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    // Checked before the open too: the open retries what it cannot open
    // for half a minute, which a planted link would only draw out.
    if (fShared && !IsRootsOwnFile(st)) {
        QLIB_LOGERR("skip [%s]: not a regular file of root's with one link (mode 0%o, owner %u, %u links)", szPath,
                    static_cast<unsigned>(st.st_mode), static_cast<unsigned>(st.st_uid),
                    static_cast<unsigned>(st.st_nlink));
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int nFlags = O_RDONLY | O_CLOEXEC | (fShared ? O_NOFOLLOW | O_NONBLOCK | O_NOCTTY : 0);
    int fd = QORVAutoBlockFileOpen(szPath, nFlags, LOCK_SH | LOCK_NB);
    if (fd < 0) {
        QLIB_LOGERR("Fail to open [%s], errno=[%d/%m]", szPath, errno);
        return -1;
    }
    int ret = -1;
    struct stat stOpen;
    if (fstat(fd, &stOpen) != 0) {
        QLIB_LOGERR("Can't not stat file [%s], errno=[%d/%m]", szPath, errno);
        QLIB_ERR_SET(ERR_STAT);
    } else if (fShared && (!IsRootsOwnFile(stOpen) || stOpen.st_dev != st.st_dev || stOpen.st_ino != st.st_ino)) {
        // Replaced between the look and the open.
        QLIB_LOGERR("skip [%s]: not a regular file of root's with one link", szPath);
        QLIB_ERR_SET(ERR_OPEN);
    } else {
        ret = CopyMapped(fd, stOpen, ppBuf);
    }
    QORVAutoBlockFileClose(fd);
    return ret;
}
