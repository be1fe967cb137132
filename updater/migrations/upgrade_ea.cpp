// Leaves the marker on which the extended-attribute streams of the shares
// are upgraded at the next start.
#include "migrations.h"
#include "qlib_err.h"
#include "updater.h"

int UpgradeEA()
{
    UPDTExecute("/bin/touch /var/spool/qorveaupgrade.init");
    QLIB_LOGERR("%s, err = 0", "UpgradeEA");
    return 0;
}
