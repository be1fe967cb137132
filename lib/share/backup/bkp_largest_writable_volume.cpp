// The internal volume a backup should land on when none is named: the
// writable one with the most room (the later one on a tie).
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_bkpconf.h"
#include "qorv_mountvol.h"

char *QORVBkpLargestWritableVolume(void)
{
    QORVVOLINFOLIST *pList = QORVMountVolInfoEnum(0);
    const QORVVOLINFOLIST *pBest = nullptr;
    for (const QORVVOLINFOLIST *p = pList; p; p = p->pNext) {
        if (!p->blMounted || access(p->szVolPath, W_OK) != 0) {
            continue;
        }
        if (!pBest || p->ullAvailBytes >= pBest->ullAvailBytes) {
            pBest = p;
        }
    }
    char *szOut = nullptr;
    if (pBest) {
        szOut = strdup(pBest->szVolPath);
        if (!szOut) {
            QLIB_LOGERR("Out of memory.");
        }
    }
    QORVVolInfoListFree(pList);
    return szOut;
}
