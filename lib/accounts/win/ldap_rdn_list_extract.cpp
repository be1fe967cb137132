// Splits a distinguished name into its RDNs at every ','.
#include "qlib_str.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVLDAPRDNListExtract(const char *szDN, PQLIBSZLIST *ppList)
{
    WIN_CHECK_ARG(nullptr != szDN, 0);
    WIN_CHECK_ARG(nullptr != ppList && nullptr != *ppList, 0);
    return QLIBCStrTok(szDN, ",", ppList);
}
