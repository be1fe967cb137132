// The unit's serial number for the push service (the custom serial when a
// reseller set one, else the maker's) and the device token made from it.
#include <cstring>

#include "qlib_err.h"
#include "qorv_push.h"
#include "qorv_sysfacts.h"

int QORVKxtokenGetToken(char *szSerial, int cbSerial, char *szToken, int cbToken)
{
    if (!szSerial || cbSerial < 1 || !szToken) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szFound[32] = {};
    if (QORVCustomSerialNumberGet(szFound, 32) != 0 || szFound[0] == '\0') {
        memset(szFound, 0, sizeof(szFound));
        if (QORVSerialNumberGet(szFound, 11) != 0) {
            QLIB_LOGERR("Failed to get serial number from flash. [0x%04X %s:%d]", QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
    }
    if (QORVKxtokenGenerateToken(szFound, szToken, cbToken) != 0) {
        QLIB_LOGERR("QORVKxtokenGenerateToken Failed");
        return -1;
    }
    size_t cb = strnlen(szFound, sizeof(szFound));
    if (cb > static_cast<size_t>(cbSerial) - 1) {
        cb = static_cast<size_t>(cbSerial) - 1;
    }
    memcpy(szSerial, szFound, cb);
    szSerial[cb] = '\0';
    return 0;
}
