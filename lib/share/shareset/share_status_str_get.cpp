// The status word handed to the share hooks.
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_shareset.h"

int ShareStatusIsNormal(uint32_t status)
{
    return (status & 0xF) == 0 ? 1 : 0;
}

int ShareStatusIsLocked(uint32_t status)
{
    return (status & 0xF) == 0x3 ? 1 : 0;
}

int QORVShareStatusStrGet(uint32_t status, char *szBuf, int cbBuf)
{
    const char *sz = "other";
    if (ShareStatusIsNormal(status)) {
        sz = "normal";
    } else if ((status & 0x3) == 0x3) {
        sz = "encrypt";
    } else if ((status & 0x3) == 0x2) {
        sz = "decrypt";
    }
    if (!szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A cut word ("enc") would reach the hooks as a status of its own.
    return QLIBCCopyOut(szBuf, static_cast<size_t>(cbBuf), sz);
}
