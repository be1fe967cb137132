// A name for a restored shared folder that does not clash: "NAME_1" ...
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_backup.h"
#include "qorv_share.h"

// Tries NAME_1 up to NAME_99 and returns a strdup copy of the first one the lookup does not find,
// which the caller releases with free. Returns nullptr for an empty name, when all 99 are taken,
// or on another lookup error.
char *QORVBkpFreeShareName(const char *szName)
{
    if (!szName || !szName[0]) {
        return nullptr;
    }
    for (int n = 1; n <= 99; ++n) {
        std::string candidate = std::string(szName) + "_" + std::to_string(n);
        PQORVSHARE pShare = nullptr;
        // A successful lookup means the name is taken, and the record is freed before the next
        // try.
        if (QORVShareGet(candidate.c_str(), &pShare) == 0) {
            QORVShareFree(pShare);
            continue;
        }
        // Only error code 0x1400 lets the candidate through; any other code ends the search.
        if (QLIBCErrGet() != 0x1400) {
            QLIB_LOGERR("QORVShareGet() failed!! szShare=[%s], qorverr=[0x%04X]", candidate.c_str(), QLIBCErrGet());
            return nullptr;
        }
        return strdup(candidate.c_str());
    }
    return nullptr;
}
