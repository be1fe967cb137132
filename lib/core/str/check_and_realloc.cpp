// Grows a heap buffer that a caller keeps with its recorded size, for the
// record builders and database readers that reuse one buffer for many
// values.
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>

#include "qlib_str_int.h"

int QLIBCCheckAndRealloc(void **ppData, size_t *pcbAlloc, size_t cbNeed)
{
    if (!ppData || !pcbAlloc || cbNeed == 0 || (*ppData && *pcbAlloc == 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!*ppData) {
        *ppData = calloc(cbNeed, 1);
        if (!*ppData) {
            int err = errno;
            QLIB_LOGERR("NULL == *ppData, NULL == malloc(%zd). errno=%d/%m", static_cast<ssize_t>(cbNeed), err);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        *pcbAlloc = cbNeed;
        return 0;
    }
    if (*pcbAlloc >= cbNeed) {
        return 0;
    }
    void *pGrown = QLIBCRealloc(*ppData, cbNeed);
    if (!pGrown) {
        int err = errno;
        *ppData = nullptr;
        QLIB_LOGERR("NULL != *ppData, cbNeed=[%zd] > *pcbAlloc=[%zd]. errno=%d/%m", static_cast<ssize_t>(cbNeed),
                    static_cast<ssize_t>(*pcbAlloc), err);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    *ppData = pGrown;
    *pcbAlloc = cbNeed;
    return 0;
}
