// Leaves the marker on which the network backup converts its stored data
// to the new format at its next start.
#include "migrations.h"
#include "qlib_err.h"
#include "updater.h"

int UpgradeNetBackupDataFormat()
{
    UPDTExecute("/bin/touch /var/spool/update_data_format");
    QLIB_LOGERR("%s", "UpgradeNetBackupDataFormat");
    return 0;
}
