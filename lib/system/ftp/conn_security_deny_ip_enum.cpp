// Lists the IPv4 addresses "/etc/hosts.deny" denies (the second ':' field of
// each line); IPv6 addresses and host names are left out.
#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_ftp.h"
#include "qorv_ftp_int.h"
#include "qorv_net.h"

// Appends to a list the caller has already allocated and returns the list's count afterwards,
// entries it held before included, or -1.
int ConnSecurityDenyIPEnum(PQLIBSZLIST *ppslIPs)
{
    if (!ppslIPs || !*ppslIPs) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(fopen(QORV_HOSTS_DENY_FILE, "re"));
    if (!fp) {
        syslog(LOG_ERR, "%s: %s(%d) - fopen(%s) failed!! err=[%s]\n", __FILE_NAME__, __func__, __LINE__,
               QORV_HOSTS_DENY_FILE, strerror(errno));
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::string line, address;
    while (FtpIReadLine(fp.get(), &line)) {
        // Comments, lines without a ':' field and fields that QORVNetIsIPAddr rejects are all
        // skipped.
        if (!FtpIDenyLineField(line, &address) || !QORVNetIsIPAddr(address.c_str())) {
            continue;
        }
        if (QLIBCSzListPush(ppslIPs, address.c_str()) < 0) {
            syslog(LOG_ERR, "%s: %s(%d) - QLIBCSzListPush(%s) failed!! err=[%d]\n", __FILE_NAME__, __func__, __LINE__,
                   address.c_str(), QLIBCErrGet());
            return -1;
        }
    }
    // On a read error the addresses pushed so far stay in the caller's list, although -1 is
    // returned.
    if (ferror(fp.get())) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return static_cast<int>((*ppslIPs)->nItem);
}
