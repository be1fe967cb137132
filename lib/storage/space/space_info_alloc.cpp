// A new, zeroed space record.
#include <syslog.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qorv_space.h"

SPACE_INFO *QORVSpaceInfoAlloc()
{
    SPACE_INFO *pSpace = static_cast<SPACE_INFO *>(calloc(1, sizeof(SPACE_INFO)));
    if (!pSpace) {
        syslog(LOG_DEBUG, "%s:%d Failed to alloc space, errno = %m", __FILE_NAME__, __LINE__);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return pSpace;
}
