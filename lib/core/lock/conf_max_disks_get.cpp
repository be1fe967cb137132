// The number of internal disk slots of the model ("maxdisks" of the
// model's info file); 0 when it cannot be read.
#include <cstdlib>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int QLIBCConfMaxDisksGet()
{
    char szBuf[64] = {};
    if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "maxdisks", szBuf, sizeof(szBuf), 0) <= 0) {
        QLIB_LOGERR("Failed to QLIBCFileGetKeyValue(%s,%s)", QLIB_DEFAULTS_INFO_FILE, "maxdisks");
        return 0;
    }
    return atoi(szBuf);
}
