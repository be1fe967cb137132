// A written stream file reaches the disk before the caller goes on.
#include <unistd.h>

#include "qlib_err.h"
#include "qorv_ea.h"

int QORVEASFlush(PQORVEAS pEas)
{
    if (!pEas || pEas->fd < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (fsync(pEas->fd) != 0) {
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
