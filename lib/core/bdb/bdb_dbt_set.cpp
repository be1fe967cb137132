// Points a Berkeley DB descriptor at the caller's bytes.
#include "qlib_bdb.h"
#include "qlib_err.h"

int QLIBCBdbDbtSet(DBT *pDbt, const void *p, size_t cb)
{
    if (!pDbt) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    pDbt->data = const_cast<void *>(p);
    pDbt->size = cb;
    return 0;
}
