// Builds a one-block share record from a template whose strings may lie
// anywhere: the only way a record is copied, and the gate every stored
// record passes, so what the database and the configuration hold always
// has a valid name, an absolute path and no line breaks.
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

PQORVSHARE QORVShareAlloc(const QORVSHARE *pTemplate)
{
    if (!pTemplate || !pTemplate->szName || !pTemplate->szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (pTemplate->fType < 0 || pTemplate->fBrowseable < 0 || pTemplate->ftpDisable < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (!BlQLIBIsShareName(pTemplate->szName)) {
        QLIB_ERR_SET(ERR_BAD_SHARE_NAME);
        return nullptr;
    }
    if (pTemplate->szPath[0] != '/') {
        QLIB_ERR_SET(ERR_PATH_NOT_ALLOWED);
        return nullptr;
    }
    const char *rgsz[share::kStrings];
    for (int i = 0; i < share::kStrings; ++i) {
        rgsz[i] = share::StringOf(pTemplate, i);
        // A line break in a comment, path or list would let the text add
        // keys or whole sections (a share of "/") to the configuration.
        if (share::HasControlChar(rgsz[i])) {
            QLIB_LOGERR("control character in field %d of share [%s]", i, pTemplate->szName);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return nullptr;
        }
    }
    return share::BuildBlock(*pTemplate, rgsz);
}
