// Opens the live group database for one operation. Every open checks that
// the cache is still good: it is rebuilt from the group files when a part
// is missing, small or older than its file, and reopened when another
// process rebuilt it.
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_group_int.h"

PQORVGROUPDB QORVGroupDBOpen()
{
    PQORVGROUPDB pGroupDB = nullptr;
    int ret = GroupDBOpenFiles(&pGroupDB, QORV_GROUP_DB_PREFIX);
    if (ret < 0) {
        return nullptr;
    }
    if (ret == 0) {
        // The check may replace the handle; what it says is not needed
        // here, the handle it leaves is used as it is.
        QORVGroupDBCheckAndRebuild(&pGroupDB);
        return pGroupDB;
    }
    QORVGroupDBClose(pGroupDB);
    pGroupDB = nullptr;
    QORVGroupDBRebuild();
    ret = GroupDBOpenFiles(&pGroupDB, QORV_GROUP_DB_PREFIX);
    if (ret != 0) {
        if (ret > 0) {
            QLIB_LOGERR("group db is still not ready after rebuild");
            QORVGroupDBClose(pGroupDB);
            QLIB_ERR_SET(ERR_OPEN);
        }
        return nullptr;
    }
    return pGroupDB;
}
