// The domain name of the directory: the domain components of its base DN.
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVLDAPDomainNameGet(char *szDomainName, size_t cbDomainName)
{
    WIN_CHECK_ARG(nullptr != szDomainName, 0);
    WIN_CHECK_ARG(0 < cbDomainName, cbDomainName);
    char szBaseDN[1024];
    if (QORVLDAPBaseDNGet(szBaseDN, sizeof(szBaseDN)) != 0 ||
        QORVLDAPDNDomainName(szBaseDN, szDomainName, cbDomainName) != 0) {
        return -1;
    }
    QLIB_LOG(LOG_DEBUG, "Extract domain name [%s] from  [%s] ", szDomainName, szBaseDN);
    return 0;
}
