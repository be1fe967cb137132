// Drops every lock file of this process without unlocking. A forked child
// calls it before running another program: its copies of the descriptors
// go, and the parent's locks stay in force.
#include <cstdio>

#include "qlib_lock_table.h"

int QLIBCFileLockCloseAll()
{
    int ret = 0;
    for (QLIBFILELOCK *pRow = gQlibFileLock; pRow->bit; ++pRow) {
        if (pRow->fp && fclose(pRow->fp) != 0) {
            ret = -1;
        }
        pRow->fp = nullptr;
        pRow->count = 0;
    }
    return ret;
}
