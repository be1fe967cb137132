// Adds the users of the Windows domain to the name part, while the system
// is a domain member and its SMB service runs: one "%s:x:-1:-1:::" record
// per name of "/usr/qorv/etc/private/domain_user".
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"

int UserDBDomainBuild(PQLIBBDB pNameDb)
{
    if (!pNameDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return accounts::LoadDomainList(pNameDb, QORV_DOMAIN_USER_FILE, "%s:x:-1:-1:::", 984, "domain user build nothing");
}
