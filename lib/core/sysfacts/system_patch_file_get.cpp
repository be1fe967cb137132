// The files of a patch that are kept for a later system migration, as the
// fixed table of four 64-byte names the payload step copies.
#include <cstring>

#include "qlib_err.h"
#include "qorv_sysfacts.h"

namespace
{
const char gPatchFiles[QORV_PATCH_FILE_COUNT][QORV_PATCH_FILE_NAME_SIZE] = {"zImage", "rd.bin", "updater", "VERSION"};
}

int QORVSystemPatchFileGet(char *szBuf, int cbBuf, int *pnCount)
{
    if (!szBuf || !pnCount || cbBuf <= 0) {
        QLIB_LOGERR("parameter cannot be NULL");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A caller reads all four names once told there are four: a shorter
    // buffer would hand it a cut list.
    if (cbBuf < QORV_PATCH_FILE_LIST_SIZE) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, gPatchFiles, sizeof(gPatchFiles));
    *pnCount = QORV_PATCH_FILE_COUNT;
    return 0;
}
