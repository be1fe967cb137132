// The suffix of directory login names: "login_suffix" of nslcd.conf, or
// else the domain name of the base DN.
#include "qorv_win.h"

int QORVLDAPLoginSuffixGet(char *szLoginSuffix, size_t cbLoginSuffix)
{
    int ret = QORVLDAPInfoGetFromConf(QORV_NSLCD_CONF_FILE, "login_suffix", szLoginSuffix, cbLoginSuffix);
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        return QORVLDAPDomainNameGet(szLoginSuffix, cbLoginSuffix);
    }
    return 0;
}
