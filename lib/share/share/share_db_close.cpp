// Closes a share database handle; Berkeley DB writes the changes now.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareDBClose(PQORVSHAREDB pShareDB)
{
    if (!pShareDB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    int ret = pShareDB->pDb ? QLIBCBdbClose(pShareDB->pDb) : 0;
    free(pShareDB);
    return ret;
}
