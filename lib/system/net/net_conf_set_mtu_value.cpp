// Writes the configured MTU of an interface, "<interface>_mtu", into
// "/etc/qorvinfo.conf" under the info lock; a VLAN's real device gets the
// same value, since the VLAN's MTU cannot exceed it.
#include <cstring>
#include <string>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_net_int.h"

namespace
{

// Writes one "<interface>_mtu" key; logs a failure.
bool SetMtuKey(const char *szIfname, const char *szValue)
{
    const std::string key = std::string(szIfname) + "_mtu";
    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, key.c_str(), szValue, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("Failed to set %s MTU config value[0x%04X %s:%d]", szIfname, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return false;
    }
    return true;
}

} // namespace

int QORVNetConfSetMTUValue(const char *szValue, const char *szIfname)
{
    if (!szValue || !szIfname) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The key and value go into one line of the settings file: a line break
    // in either, or "=" in the key, would make other settings of it.
    if (!qnet::FitsIfname(szIfname) || strpbrk(szIfname, "=\n\r") || strpbrk(szValue, "\n\r")) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVNETVLANINFO vlan;
    int isVlan = QORVNetVlanGet(szIfname, &vlan);
    if (isVlan < 0) {
        QLIB_LOGERR("Failed to set %s MTU config value[0x%04X %s:%d]", szIfname, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (QLIBCFileLock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        QLIB_LOGERR("Failed to lock qorvinfo [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    int ret = 0;
    if (isVlan == 1 && !SetMtuKey(vlan.szRealDev, szValue)) {
        ret = -1;
    }
    if (!SetMtuKey(szIfname, szValue)) {
        ret = -1;
    }
    if (QLIBCFileUnlock(QLIB_LOCK_QORVINFO) != 0) {
        QLIB_LOGERR("Failed to unlock qorvinfo[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    return ret;
}
