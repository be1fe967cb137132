// Adds the users of the directory to the name part while the system is
// bound to one ("ldapbinded"): one "%s:x:-1:-1:::" record per name of
// "/usr/qorv/etc/private/ldap_user".
#include "../qorv_accounts_int.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_user.h"

int UserDBLDAPBuild(PQLIBBDB pNameDb)
{
    if (!pNameDb) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "ldapbinded", "yes", 0) != 1) {
        return 0;
    }
    static const accounts::AccountListLog log = {"fopen(%s) failed. %m", false, "LDAP user build nothing"};
    return accounts::LoadAccountList(pNameDb, QORV_LDAP_USER_FILE, "%s:x:-1:-1:::", 984, log);
}
