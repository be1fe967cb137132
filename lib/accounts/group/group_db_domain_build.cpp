// Adds the groups of the Windows domain to the name part, while the system
// is a domain member and its SMB service runs: one "%s:x:-1:" record per
// name of "/usr/qorv/etc/private/domain_group".
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"

int GroupDBDomainBuild(PQLIBBDB pNameDb)
{
    if (!pNameDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return accounts::LoadDomainList(pNameDb, QORV_DOMAIN_GROUP_FILE, "%s:x:-1:", 256, "domain group build nothing");
}
