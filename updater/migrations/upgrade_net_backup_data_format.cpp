// Leaves the marker on which the network backup converts its stored data
// to the new format at its next start.
#include <cstdio>

#include "migrations.h"
#include "qlib_err.h"
#include "updater.h"

int UpgradeNetBackupDataFormat()
{
    char szCmd[256];
    snprintf(szCmd, sizeof(szCmd), "/bin/touch %s", "/var/spool/update_data_format");
    UPDTExecute(szCmd);
    QLIB_LOGERR("%s", "UpgradeNetBackupDataFormat");
    return 0;
}
