// Parses one item of a layer line, "NAME:device". Devices may hold further
// ':', so the item splits at its first one.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

// Either output can be asked for alone or both together. With ppsh, the device is stored under the
// name. With ppHead, a new entry is appended after *ppTail; a null *ppTail means the list is
// empty, so the entry becomes the head. For "HA:/dev/x:y" the name is "HA" and the device is
// "/dev/x:y".
int VSpaceLayerItemParse(const char *szItem, PQLIBSZHASH *ppsh, VSPACE_LAYER_ENTRY **ppTail,
                         VSPACE_LAYER_ENTRY **ppHead)
{
    if (!szItem || (ppsh && !*ppsh) || (ppHead && !ppTail)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szColon = strchr(szItem, ':');
    if (!szColon) {
        QLIB_LOGERR("bad entry [%s]", szItem);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    // The view points into szItem, which is not cut at the colon, so a separate string supplies
    // the terminated name the hash and strdup need.
    std::string_view name(szItem, static_cast<size_t>(szColon - szItem));
    std::string szName(name);
    const char *szDevice = szColon + 1;
    if (ppsh && QLIBCSzHashSetValue(ppsh, szName.c_str(), szDevice) < 0) {
        return -1;
    }
    if (!ppHead) {
        return 0;
    }
    auto *pEntry = static_cast<VSPACE_LAYER_ENTRY *>(calloc(1, sizeof(VSPACE_LAYER_ENTRY)));
    if (pEntry) {
        pEntry->szName = strdup(szName.c_str());
        pEntry->szValue = strdup(szDevice);
    }
    if (!pEntry || !pEntry->szName || !pEntry->szValue) {
        QLIB_LOGERR("failed to alloc entry [%s], errno=%m", szItem);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        vspace::EntryListFree(pEntry);
        return -1;
    }
    // A name with no row in the layer table is kept with VSPACE_ID_NONE rather than rejected.
    const VSPACE_IMPL *pImpl = vspace::ImplByName(name);
    pEntry->nId = pImpl ? pImpl->nId : VSPACE_ID_NONE;
    if (*ppTail) {
        (*ppTail)->pNext = pEntry;
    } else {
        *ppHead = pEntry;
    }
    *ppTail = pEntry;
    return 0;
}
