// Adds the users of the Windows domain to the name part, while the system
// is a domain member and its SMB service runs: one "%s:x:-1:-1:::" record
// per name of "/usr/qorv/etc/private/domain_user".
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_user.h"
#include "qorv_win.h"

int UserDBDomainBuild(PQLIBBDB pNameDb)
{
    if (!pNameDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szDomain[256];
    int blMember = 0;
    int blSamba = 0;
    if (WINIQuery1(szDomain, sizeof(szDomain), &blMember, &blSamba) != 0 || !blSamba || !blMember) {
        return 0;
    }
    static const accounts::AccountListLog log = {"fopen(%s) failed. errno=%s", true, "domain user build nothing"};
    return accounts::LoadAccountList(pNameDb, QORV_DOMAIN_USER_FILE, "%s:x:-1:-1:::", 984, log);
}
