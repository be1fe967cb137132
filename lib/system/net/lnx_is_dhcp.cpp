// Whether an interface takes its address by DHCP. An interface whose file
// names no "BOOTPROTO" is static, and the file is given that key so the
// network scripts read it the same way.
#include <syslog.h>

#include <cstring>
#include <string>

#include "qlib_file.h"
#include "qorv_net_int.h"

bool BlQORVLnxIsDHCP(const char *szIfname)
{
    if (!szIfname || !*szIfname) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return false;
    }
    qnet::HostLock lock;
    if (!lock.Held()) {
        syslog(LOG_ERR, "%s(%d) QLIBCFileLock failed.", __func__, __LINE__);
        return false;
    }
    std::string szFile = qnet::IfcfgPath(szIfname);
    char szProto[16] = "";
    int ret = QLIBCFileGetKeyValue(szFile.c_str(), "BOOTPROTO", szProto, sizeof(szProto), 0);
    if (ret <= 0) {
        syslog(LOG_ERR, "%s(%d) Get BOOTPROTO failed.(%X)", __func__, __LINE__, QLIBCErrGet());
        // A value too long for any protocol name is the user's, not a gap
        // to fill: it is left as it stands.
        if (ret == 0 || QLIBCErrGet() == ERR_OPEN) {
            if (QLIBCFileSetKeyValue(szFile.c_str(), "BOOTPROTO", "static", QLIB_KV_FORMAT) < 0) {
                syslog(LOG_ERR, "%s(%d) QLIBCFileSetKeyValue(%s, BOOTPROTO, static) failed.(%X)", __func__, __LINE__,
                       szFile.c_str(), QLIBCErrGet());
            }
        }
        return false;
    }
    return strcmp(szProto, "dhcp") == 0;
}
