// Closes the group database: Berkeley DB writes a part's changes when it
// is closed, so a failed close means lost changes and is reported.
#include <cstdlib>

#include "qorv_group.h"
#include "qorv_group_int.h"

int QORVGroupDBClose(PQORVGROUPDB pGroupDB)
{
    if (!pGroupDB) {
        return 0;
    }
    int ret = 0;
    for (int i = 0; i < GROUP_DB_NPARTS; ++i) {
        PQLIBBDB *ppPart = GroupDbPart(pGroupDB, i);
        if (*ppPart && QLIBCBdbClose(*ppPart) != 0) {
            ret = -1;
        }
        *ppPart = nullptr;
    }
    free(pGroupDB);
    return ret;
}
