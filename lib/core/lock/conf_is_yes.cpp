// Tells whether a capability of the model's info file is "yes".
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"

int QLIBCConfIsYes(const char *szKey)
{
    if (!szKey) {
        return 0;
    }
    // A longer value does not fit and so is not "yes".
    char szBuf[5] = {};
    QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, szKey, szBuf, sizeof(szBuf), 0);
    return strcasecmp(szBuf, "yes") == 0 ? 1 : 0;
}
