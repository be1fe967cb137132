// Moves the bond "bond0" off the balance-alb mode, which this release no
// longer offers, to active-backup; storing the bond rewrites its interface
// files and restarts the network.
#include <cstring>

#include "migrations.h"
#include "qlib_err.h"
#include "qorv_net.h"

int UpdateRemoveALB()
{
    QORVLINKAGGR bond;
    memset(&bond, 0, sizeof(bond));
    if (QORVNetLinkAggrGet("bond0", &bond) >= 0 && bond.nMode == QORV_BOND_BALANCE_ALB) {
        bond.nMode = QORV_BOND_ACTIVE_BACKUP;
        if (QORVNetLinkAggrSet(&bond) < 0) {
            QLIB_LOGERR("%s, err: %d", "UPDTRemoveALB", -1);
            QLIB_LOGERR("Failed to remove ALB");
            QLIB_LOGERR("%s, err: %d", "UpdateRemoveALB", -1);
            return -1;
        }
    }
    QLIB_LOGERR("%s, err: %d", "UPDTRemoveALB", 0);
    QLIB_LOGERR("%s, err: %d", "UpdateRemoveALB", 0);
    return 0;
}
