// Progress of a disk copy, from the line the appliance's copy tool keeps
// in "/tmp/qorvdd.<disk>": bytes copied and bytes to copy. Without that
// file no copy has started, which is no error: the outputs keep what the
// caller put there. Anything but a file of root's own at the name is not
// the tool's and is refused.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_disk.h"

int QORVDiskDdProgressGet(const char *szDevPath, uint64_t *pullDoneMiB, uint64_t *pullTotalMiB)
{
    if (!szDevPath || !pullDoneMiB || !pullTotalMiB) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szFile = std::string("/tmp/qorvdd.") + storage::LastComponent(szDevPath);
    FilePtr progress(storage::OwnFileOpen(szFile.c_str()));
    if (!progress) {
        if (errno == ENOENT) {
            return 0;
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    *pullDoneMiB = 0;
    *pullTotalMiB = 0;
    unsigned long long ullDone = 0, ullTotal = 0;
    if (fscanf(progress.get(), "%llu/%llu\n", &ullDone, &ullTotal) != 2) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    *pullDoneMiB = ullDone >> 20;
    *pullTotalMiB = ullTotal >> 20;
    return 0;
}
