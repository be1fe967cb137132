// Opens the live share database for one operation, checking first that it
// still matches the share configuration.
#include "qorv_share.h"

PQORVSHAREDB QORVShareDBOpenDefault()
{
    PQORVSHAREDB pShareDB = nullptr;
    int ret = QORVShareDBOpen(&pShareDB, QORV_SHARE_DB);
    if (ret < 0) {
        return nullptr;
    }
    if (ret == 0) {
        // The check may replace the handle; the handle it leaves is used
        // whatever it says.
        QORVShareDBCheckAndRebuild(&pShareDB);
    }
    return pShareDB;
}
