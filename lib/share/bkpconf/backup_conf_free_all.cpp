// Frees an array of sets of any kind, as QORVBackupConfGetAll made it.
#include "qlib_err.h"
#include "qorv_bkpconf.h"

// Passes array to the free function of its kind, cast to that kind's record array, so type must be
// the one the array was read with. An unknown type is only logged, and a null array or a count
// below 1 does nothing.
void QORVBackupConfFreeAll(void **array, int count, int type)
{
    if (!array || count < 1) {
        return;
    }
    switch (type) {
    case QORV_BKP_TYPE_NET:
        QORVNetBkpConfFreeAll(reinterpret_cast<QORVNETBKPCONF **>(array), count);
        break;
    case QORV_BKP_TYPE_LOCAL:
        QORVLocalBkpConfFreeAll(reinterpret_cast<QORVLOCALBKPCONF **>(array), count);
        break;
    case QORV_BKP_TYPE_S3:
        QORVNetBkpS3ConfFreeAll(reinterpret_cast<QORVNETBKPS3CONF **>(array), count);
        break;
    default:
        QLIB_LOGERR("Failed to free backup conf struct due to bad backup type [%d]!", type);
        break;
    }
}
