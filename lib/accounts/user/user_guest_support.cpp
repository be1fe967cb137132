// Whether the model has the guest account (uid 1025): "guestsupport" of
// the model's info file, on unless it reads exactly "no". The model does
// not change while a process runs, so the answer is read once.
#include <cstring>

#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_user.h"

namespace
{
int g_iGuestSupport = -1;
} // namespace

int QORVUserGuestSupport()
{
    if (g_iGuestSupport < 0) {
        char szValue[16] = {};
        int ret = QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, "guestsupport", szValue, sizeof(szValue), 0);
        g_iGuestSupport = ret > 0 && strcmp(szValue, "no") == 0 ? 0 : 1;
    }
    return g_iGuestSupport;
}

void QORVUserGuestSupportReset()
{
    g_iGuestSupport = -1;
}
