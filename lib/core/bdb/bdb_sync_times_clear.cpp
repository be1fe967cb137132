// Makes a database stale on purpose: changes that never reached the source
// files must not outlive the next open, which then rebuilds from them.
#include "qlib_bdb.h"

int QLIBCBdbSyncTimesClear(PQLIBBDB const *rgpDb, int nDb)
{
    int ret = 0;
    for (int i = 0; i < nDb; ++i) {
        if (rgpDb[i] && (QLIBCBdbConfSyncTimeSet(rgpDb[i], 0) != 0 || QLIBCBdbSync(rgpDb[i]) != 0)) {
            ret = -1;
        }
    }
    return ret;
}
