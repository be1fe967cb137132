// Finds the space under a device: the SPACE device of the layer line in
// which some item is that device (a layer's device, the space's own, or
// its reference path). Callers hand in what a user sees, a cache device
// say, and get the space it stands on.
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceLayerSpacepathGet(const char *szDev, char *szBuf, int cbBuf)
{
    if (!szDev || !szBuf || cbBuf <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    vspace::List keys(QLIBCSzListAlloc(512));
    if (!keys.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    bool blFound = false;
    std::string szSpace;
    auto visit = [&](const std::string &value, PQLIBSZHASH psh, bool blParsed) {
        if (!blParsed) {
            QLIB_LOGERR("failed to parse config entry: [%s] [0x%04X %s:%d]", value.c_str(), QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return vspace::Walk::Next;
        }
        QLIBCSzListReset(keys.p);
        if (QLIBCSzHashEnumKey(psh, &keys.p) < 0) {
            return vspace::Walk::Next;
        }
        for (uint32_t i = 0; i < keys.p->nItem; ++i) {
            const char *szValue = QLIBCSzHashGetValue(psh, QLIBCSzListGet(keys.p, static_cast<int>(i)));
            if (!szValue || strcmp(szValue, szDev) != 0) {
                continue;
            }
            // A line without SPACE names no space; the search goes on.
            const char *szSpacePath = QLIBCSzHashGetValue(psh, VSPACE_ITEM_SPACE);
            if (!szSpacePath) {
                break;
            }
            szSpace = szSpacePath;
            blFound = true;
            return vspace::Walk::Stop;
        }
        return vspace::Walk::Next;
    };
    if (vspace::WalkLines(visit) != 0) {
        return -1;
    }
    if (!blFound) {
        QLIB_ERR_SET(vspace::kErrNoLine);
        return -1;
    }
    return storage::CopyOut(szSpace, szBuf, static_cast<size_t>(cbBuf));
}
