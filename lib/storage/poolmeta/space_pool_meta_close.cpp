// Closes a pool meta store opened with QORVSpacePoolMetaOpen.
#include <unistd.h>

#include "qorv_poolmeta.h"

void QORVSpacePoolMetaClose(SPACE_POOL_META *pMeta)
{
    if (pMeta && pMeta->nFd >= 0) {
        close(pMeta->nFd);
        pMeta->nFd = -1;
    }
}
