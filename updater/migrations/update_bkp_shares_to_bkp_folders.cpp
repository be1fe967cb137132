// The backup sets name their folders by path, no longer by shared folder.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_bkpconf.h"

int UpdateBkpSharesToBkpFolders()
{
    if (UPDTConvertBkpSharesToFolders(QORV_LOCALBKP_CONF) < 0) {
        QLIB_LOGERR("Failed to UpdateLocalBkpConf");
        return -1;
    }
    if (UPDTConvertBkpSharesToFolders(QORV_NETBKP_CONF) < 0) {
        QLIB_LOGERR("Failed to UpdateNetBkpConf");
        return -1;
    }
    if (UPDTConvertBkpSharesToFolders(QORV_NETBKPS3_CONF) < 0) {
        QLIB_LOGERR("Failed to UpdateS3BkpConf");
        return -1;
    }
    return 0;
}
