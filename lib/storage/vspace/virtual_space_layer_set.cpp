// Stores the layer line of one space under the exclusive layer lock, then
// archives the file. A hash that holds no layer any more removes the line:
// a space without layers has none.
#include <sys/file.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

namespace
{

bool OnlySpaceAndReference(PQLIBSZHASH psh)
{
    return psh->nItem == 2 && QLIBCSzHashGetValue(psh, VSPACE_ITEM_SPACE) &&
           QLIBCSzHashGetValue(psh, VSPACE_ITEM_REFERENCE);
}

} // namespace

int QORVVirtualSpaceLayerSet(const char *szUuid, PQLIBSZHASH psh)
{
    if (!szUuid || !psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (psh->nItem == 0) {
        return 0;
    }
    if (vspace::RequireItemsFit(psh) != 0) {
        return -1;
    }
    char *szValue = QORVVirtualSpaceLayerEntryToStr(psh);
    if (!szValue) {
        return -1;
    }
    int ret = 0;
    {
        vspace::LockGuard lock;
        if (QORVVirtualSpaceLayerLock(LOCK_EX, &lock.fp) != 0) {
            free(szValue);
            return -1;
        }
        if (OnlySpaceAndReference(psh)) {
            // No file, or no line in it (0 removed): nothing to remove.
            if (QLIBCFileExist(VSPACE_LAYER_FILE) == 1) {
                int nRemoved = QLIBCFileRemoveKey(VSPACE_LAYER_FILE, szUuid);
                if (nRemoved < 0) {
                    QLIB_LOGERR("failed to remove key (%s) of %s. ret = %d [0x%04X %s:%d]", szUuid, VSPACE_LAYER_FILE,
                                nRemoved, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
                    ret = -1;
                }
            }
        } else if (QLIBCFileSetKeyValue(VSPACE_LAYER_FILE, szUuid, szValue, QLIB_INFO_FORMAT) < 0) {
            QLIB_LOGERR("failed to set key value (%s/%s) into %s. [0x%04X %s:%d]", szUuid, szValue, VSPACE_LAYER_FILE,
                        QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            ret = -1;
        }
    }
    free(szValue);
    if (ret != 0) {
        return -1;
    }
    if (QORVVirtualSpaceLayerArchive() != 0) {
        QLIB_LOGERR("failed to archive layer file for space[%s]. [0x%04X %s:%d]", szUuid, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
