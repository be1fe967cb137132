// Unlocks a whole MTD partition so that it can be erased and written.
#include "mtd.h"

int QORVMTDUnlockPartition(const char *szDevPath)
{
    return QORVMTDILock(szDevPath, 0);
}
