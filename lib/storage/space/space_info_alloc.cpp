// A new, zeroed space record.
#include <syslog.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qorv_space.h"

SPACE_INFO *QORVSpaceInfoAlloc()
{
    // calloc zeroes every field, so pointers start null and strings empty. On failure it returns
    // null with ERR_OUT_OF_MEMORY set.
    SPACE_INFO *pSpace = static_cast<SPACE_INFO *>(calloc(1, sizeof(SPACE_INFO)));
    if (!pSpace) {
        QLIB_LOG(LOG_DEBUG, "Failed to alloc space, errno = %m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return pSpace;
}
