// Turns the old privilege bits of the misc records into application ids,
// for the migration that creates the privilege file.
#include "qorv_privilege.h"

PQLIBSZLIST QLIBUserPrivilegeFlagsToList(int iFlags)
{
    static const struct {
        int bit;
        const char *szId;
    } rgBits[] = {
        {0x1, QORV_PRIV_FTP},     {0x4, QORV_PRIV_MELODY},  {0x8, QORV_PRIV_HARVEST},
        {0x10, QORV_PRIV_WARDEN}, {0x20, QORV_PRIV_WEBDAV},
    };
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    if (!psl) {
        return nullptr;
    }
    for (const auto &b : rgBits) {
        if ((iFlags & b.bit) && QLIBCSzListPush(&psl, b.szId) < 0) {
            QLIBCSzListFree(psl);
            return nullptr;
        }
    }
    return psl;
}
