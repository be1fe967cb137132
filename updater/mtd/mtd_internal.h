// What the flash device operations share: opening a partition for a
// request over the whole of it.
#pragma once

#include "mtd.h"
#include "qlib_fd.h"

// Opens szDevPath read-write into dev and describes it into info. Logs its
// failure under the caller's name szFunc; false on failure.
bool MtdOpenWhole(const char *szFunc, const char *szDevPath, FdGuard &dev, mtd_info_user &info);
