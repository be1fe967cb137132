// Moves the static DNS server of older releases ("domain_dns") into the
// static resolver file and switches the DNS mode to static.
//
// The key goes once the server is written, or when it holds no address at
// all; a valid address that could not be written stays for the next start.
// It is read whole: an IPv6 address is longer than the old key's 31
// characters.
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_net.h"

int UpdateDomainDNSToResolvConf()
{
    std::string strDns;
    int ret = MIGRGetKeyValue(QLIB_INFO_FILE, "domain_dns", strDns);
    if (ret < 0) {
        return 0;
    }
    if (ret > 0 && QORVNetDNSSet(strDns.c_str()) < 0) {
        if (checkDNSIp(strDns.c_str())) {
            return -1;
        }
        QLIBCFileRemoveKey(QLIB_INFO_FILE, "domain_dns");
        return -1;
    }
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "domain_dns");
    return 0;
}
