// Removes the obsolete mail-test key. Most units never had it: finding
// nothing to remove is success, so only a failed rewrite fails the row.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateRemoveMailTestKey()
{
    if (QLIBCFileRemoveKey(QLIB_INFO_FILE, "eventtest") < 0) {
        QLIB_LOGERR("Fail to remove key [eventtest] from %s, qorverr=[0x%04X]", QLIB_INFO_FILE, QLIBCErrGet());
        return -1;
    }
    QLIB_LOGERR("%s", "UpdateRemoveMailTestKey");
    return 0;
}
