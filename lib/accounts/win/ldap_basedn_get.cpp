// The base DN of the directory client ("base" of nslcd.conf).
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVLDAPBaseDNGet(char *szBaseDN, size_t cbBaseDN)
{
    return QORVLDAPInfoGetFromConf(QORV_NSLCD_CONF_FILE, "base", szBaseDN, cbBaseDN) == 1 ? 0 : -1;
}
