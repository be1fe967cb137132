// Whether the share configuration makes the system an Active Directory
// member: its first "security" key reads exactly "ads".
#include <cstring>

#include "qlib_file.h"
#include "qorv_win.h"

int WINIIsSecurityADS()
{
    char szValue[32] = {};
    if (QLIBCFileGetKeyValue(QORV_SMB_CONF_FILE, "security", szValue, sizeof(szValue), 0) <= 0) {
        return 0;
    }
    return strcmp(szValue, "ads") == 0 ? 1 : 0;
}
