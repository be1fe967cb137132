// Whether a share is of one of the kinds of a mask: on a USB or an eSATA
// volume, internal and not encrypted, encrypted and locked, or encrypted
// with its store mounted. The volume is read from the record's own path,
// which is what a second lookup of its name would find.
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareDBEnumTypeMatched(const QORVSHARE *pShare, int iMask)
{
    if (!pShare || iMask < 1 || iMask > QORV_SHARE_ENUM_ALL) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const bool blUsb = share::IsUsbPath(pShare->szPath);
    const bool blSata = share::IsSataPath(pShare->szPath);
    const uint32_t enc = pShare->status & (QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED);
    if ((iMask & QORV_SHARE_ENUM_USB) && blUsb) {
        return 0;
    }
    if ((iMask & QORV_SHARE_ENUM_SATA) && blSata) {
        return 0;
    }
    if ((iMask & QORV_SHARE_ENUM_INTERNAL) && !blUsb && !blSata && !(enc & QORV_SHARE_STATUS_ENCRYPTED)) {
        return 0;
    }
    if ((iMask & QORV_SHARE_ENUM_ENC_LOCKED) && enc == (QORV_SHARE_STATUS_ENCRYPTED | QORV_SHARE_STATUS_LOCKED)) {
        return 0;
    }
    if ((iMask & QORV_SHARE_ENUM_ENC_MOUNTED) && enc == QORV_SHARE_STATUS_ENCRYPTED) {
        return 0;
    }
    return -1;
}
