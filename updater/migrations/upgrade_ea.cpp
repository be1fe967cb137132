// Leaves the marker on which the extended-attribute streams of the shares
// are upgraded at the next start.
#include <cstdio>

#include "migrations.h"
#include "qlib_err.h"
#include "updater.h"

int UpgradeEA()
{
    char szCmd[256];
    snprintf(szCmd, sizeof(szCmd), "/bin/touch %s", "/var/spool/qorveaupgrade.init");
    UPDTExecute(szCmd);
    QLIB_LOGERR("%s, err = 0", "UpgradeEA");
    return 0;
}
