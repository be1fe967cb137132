// What every layer operation starts from: the space's UUID, the key of its
// layer line, and its layer hash. A space without a line gets a hash of
// its own device and reference path only.
#include <syslog.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qorv_vspace.h"

int QORVVirtualSpaceCommonInputGet(SPACE_INFO *pSpace, char **pszUuid, PQLIBSZHASH *ppsh)
{
    if (!pSpace) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szUuid = QORVSpaceUuidGet(pSpace);
    if (!szUuid) {
        QLIB_LOG(LOG_DEBUG, "Failed to get uuid of space [%s]", pSpace->szPath);
        return -1;
    }
    if (ppsh) {
        bool blAllocated = false;
        if (*ppsh) {
            QLIBCSzHashClear(*ppsh);
        } else {
            *ppsh = QLIBCSzHashAlloc(1024);
            if (!*ppsh) {
                QLIB_LOGERR("Failed to alloc list, [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                            QLIBCErrGetLine());
                free(szUuid);
                return -1;
            }
            blAllocated = true;
        }
        VSPACE_LAYER_KEY key = {szUuid, nullptr};
        int ret = QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, ppsh, nullptr);
        if (ret != 0 && QLIBCErrGet() == ERR_NOT_FOUND) {
            QLIBCErrSetCode(ERR_NONE); // a space without layers
            ret = QORVVirtualSpaceLayerInit(pSpace, ppsh);
        } else if (ret != 0) {
            QLIB_LOGERR("Failed to get vspace mapping list, [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
        if (ret != 0) {
            if (blAllocated) {
                QLIBCSzHashFree(*ppsh);
                *ppsh = nullptr;
            }
            free(szUuid);
            return -1;
        }
    }
    if (pszUuid) {
        *pszUuid = szUuid;
    } else {
        free(szUuid);
    }
    return 0;
}
