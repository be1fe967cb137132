// The device of one layer of a space, looked up in the layer file by the
// space's reference path or by its own device. The first line of the space
// decides: a space whose line lacks the layer has no such layer.
#include <cstring>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceLayerPathGet(int nId, const VSPACE_PATH_KEY *pKey, char *szBuf, int cbBuf)
{
    if (!pKey || !szBuf || cbBuf <= 0 || (!pKey->szReference && !pKey->szSpacePath)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const VSPACE_IMPL *pImpl = vspace::ImplById(nId);
    if (!pImpl) {
        QLIB_LOGERR("Unknown vspace type: %d ", nId);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szItem = pKey->szReference ? VSPACE_ITEM_REFERENCE : VSPACE_ITEM_SPACE;
    const char *szWanted = pKey->szReference ? pKey->szReference : pKey->szSpacePath;
    enum { kNoLine, kBadLine, kLayer, kNoLayer } result = kNoLine;
    std::string szDevice;
    auto visit = [&](const std::string &value, PQLIBSZHASH psh, bool blParsed) {
        if (!blParsed) {
            QLIB_LOGERR("failed to parse config entry: [%s] [0x%04X %s:%d]", value.c_str(), QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            result = kBadLine;
            return vspace::Walk::Stop;
        }
        const char *szValue = QLIBCSzHashGetValue(psh, szItem);
        if (!szValue || strcmp(szValue, szWanted) != 0) {
            return vspace::Walk::Next;
        }
        const char *szLayer = QLIBCSzHashGetValue(psh, pImpl->szName);
        result = szLayer ? kLayer : kNoLayer;
        if (szLayer) {
            szDevice = szLayer;
        }
        return vspace::Walk::Stop;
    };
    if (vspace::WalkLines(visit) != 0) {
        return -1;
    }
    switch (result) {
    case kLayer:
        return storage::CopyOut(szDevice, szBuf, static_cast<size_t>(cbBuf));
    case kNoLayer:
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    case kBadLine:
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    default:
        QLIB_ERR_SET(vspace::kErrNoLine);
        return -1;
    }
}
