// Frees an array of sets, clearing each slot before the array goes.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_bkpconf.h"

void QORVNetBkpS3ConfFreeAll(QORVNETBKPS3CONF **array, int count)
{
    if (!array || count < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    for (int i = 0; i < count; i++) {
        QORVNetBkpS3ConfFree(array[i]);
        array[i] = nullptr;
    }
    free(array);
}
