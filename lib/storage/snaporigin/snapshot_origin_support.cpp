// The origin runs where the model can take snapshots and the system has
// switched it on.
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_snaporigin.h"

int SnapshotOrigin_Support()
{
    return QLIBCFileCheckKeyValue(QLIB_DEFAULTS_INFO_FILE, "supportsnapshot", "yes", 0) == 1 &&
                   QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "enable_snapshot_origin", "yes", 0) == 1
               ? 1
               : 0;
}
