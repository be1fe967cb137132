// Frees an array of sets of any kind, as QORVBackupConfGetAll made it.
#include "qorv_bkpconf.h"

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
        QORV_BKP_LOG(QORV_BKP_MOD_COMMON, "Failed to free backup conf struct due to bad backup type [%d]!", type);
        break;
    }
}
