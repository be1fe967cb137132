// Opens the pool meta store of a volume group and checks its header; only
// stores of version 1 open. The position is left after the header.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_poolmeta.h"
#include "qorv_poolmeta_int.h"

int QORVSpacePoolMetaOpen(const char *szVgPath, int flags, SPACE_POOL_META *pMeta, SPACE_POOL_META_OPS *pOps)
{
    if (!szVgPath || !pMeta || !pOps) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Set first, so a handle that fails at any step carries -1 and QORVSpacePoolMetaClose does
    // nothing with it.
    pMeta->nFd = -1;
    std::string szPath = std::string(szVgPath) + "/" + POOL_META_LV_NAME;
    // The joined path and its terminator must fit in szPath; a longer path is refused rather than
    // cut.
    if (szPath.size() >= sizeof(pMeta->szPath)) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memcpy(pMeta->szPath, szPath.c_str(), szPath.size() + 1);
    // Only the access mode of flags is kept; other flags such as O_CREAT are dropped, so a missing
    // store is never created.
    int fd = open(pMeta->szPath, (flags & O_ACCMODE) | O_CLOEXEC);
    if (fd < 0) {
        QLIB_LOGERR("Failed to open path: %s, errno=%m", pMeta->szPath);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // Every failure after the open closes fd; pMeta may still hold the header fields read so far.
    auto fail = [pMeta, fd]() {
        close(fd);
        pMeta->nFd = -1;
        return -1;
    };
    if (QORVSpacePoolMetaHeaderRead(fd, pMeta) != 0) {
        QLIB_LOGERR("failed to ReadHeader of pool meta operators");
        return fail();
    }
    if (strcmp(pMeta->szMagic, POOL_META_MAGIC) != 0) {
        QLIB_LOGERR("bad magic number: %s", pMeta->szMagic);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return fail();
    }
    if (pMeta->nVersion != POOL_META_VERSION) {
        QLIB_LOGERR("failed to init pool meta operators, version: %u", pMeta->nVersion);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return fail();
    }
    *pOps = poolmeta::gOpsV1;
    pMeta->nFd = fd;
    return 0;
}
