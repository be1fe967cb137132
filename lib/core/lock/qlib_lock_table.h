// The process's table of lock files, shared by the lock operations.
#pragma once

#include "qlib_lock.h"

// Rows in the table's order, ended by a row whose bit is 0.
extern QLIBFILELOCK gQlibFileLock[];

// Gives back one hold of a held row: lowers its count, or at the last hold
// unlocks and closes its file. 0, or -1 (0x0500 when the unlock failed).
int QLIBILockGiveBack(QLIBFILELOCK *pRow);
