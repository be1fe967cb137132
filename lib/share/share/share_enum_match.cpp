// The match operation of the share enumeration: the kind test of a record
// against the mask its argument points at.
#include "qlib_err.h"
#include "qorv_share.h"

int ShareEnumMatch(const QORVSHAREENUMOPS *, const QORVSHARE *pShare, void *pArg)
{
    if (!pArg) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return QORVShareDBEnumTypeMatched(pShare, *static_cast<const int *>(pArg));
}
