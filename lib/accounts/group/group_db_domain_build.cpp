// Adds the groups of the Windows domain to the name part, while the system
// is a domain member and its SMB service runs: one "%s:x:-1:" record per
// name of "/usr/qorv/etc/private/domain_group".
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_win.h"

int GroupDBDomainBuild(PQLIBBDB pNameDb)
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
    static const accounts::AccountListLog log = {"fopen(%s) failed. errno=%s", true, "domain group build nothing"};
    return accounts::LoadAccountList(pNameDb, QORV_DOMAIN_GROUP_FILE, "%s:x:-1:", 256, log);
}
