// Marks shares in a state that a running backup conflicts with.
#include "qorv_backup.h"

int QORVBkpShareWorkingListSet(PQLIBSZLIST pslShares, const char *szState)
{
    return QORVBkpShareWorkingListMark(pslShares, szState, QORV_BKP_STATE_BACKINGUP);
}
