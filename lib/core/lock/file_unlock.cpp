// Gives back one hold of every named lock; the flock is released at the
// last hold of this process.
#include <cstdint>

#include "qlib_lock_table.h"

int QLIBCFileUnlock(uint32_t uMask)
{
    int ret = 0;
    for (QLIBFILELOCK *pRow = gQlibFileLock; pRow->bit; ++pRow) {
        if ((pRow->bit & uMask) && pRow->fp && QLIBILockGiveBack(pRow) != 0) {
            ret = -1;
        }
    }
    return ret;
}
