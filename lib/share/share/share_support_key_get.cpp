// Whether the model's info file says "yes" to a support key.
#include <strings.h>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_share.h"

int ShareSupportKeyGet(const char *szKey)
{
    if (!szKey) {
        return 0;
    }
    char szValue[8];
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, szKey, szValue, sizeof(szValue), 0) <= 0) {
        return 0;
    }
    return strcasecmp(szValue, "yes") == 0 ? 1 : 0;
}
