// Builds the value of a layer line from a layer hash: SPACE first, the
// layers in stack order, REFERENCE last. Keys that name nothing of these
// are dropped, so a line rewritten from what was read keeps only what the
// system knows.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

namespace
{

// Appends "<sep>NAME:device" when the listed keys hold the name.
void AppendItem(std::string &text, const char *szSep, const char *szName, PQLIBSZHASH psh, PQLIBSZLIST pslKeys)
{
    if (QLIBCSzListFind(pslKeys, szName) < 0) {
        return;
    }
    const char *szDevice = QLIBCSzHashGetValue(psh, szName);
    if (!szDevice) {
        return;
    }
    text += szSep;
    text += szName;
    text += ':';
    text += szDevice;
}

} // namespace

char *QORVVirtualSpaceLayerEntryToStr(PQLIBSZHASH psh)
{
    if (!psh || psh->nItem == 0) {
        return nullptr;
    }
    vspace::List keys(QLIBCSzListAlloc(512));
    if (!keys.p) {
        QLIB_LOGERR("failed to alloc list. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return nullptr;
    }
    // A line written from an incomplete listing would lose layers.
    int ret = QLIBCSzHashEnumKey(psh, &keys.p);
    if (ret < 0) {
        QLIB_LOGERR("failed to enum keys. ret=%d [0x%04X %s:%d]", ret, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return nullptr;
    }
    std::string text;
    AppendItem(text, "", VSPACE_ITEM_SPACE, psh, keys.p);
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        AppendItem(text, ",", pImpl->szName, psh, keys.p);
    }
    AppendItem(text, ",", VSPACE_ITEM_REFERENCE, psh, keys.p);
    char *szValue = strdup(text.c_str());
    if (!szValue) {
        QLIB_LOGERR("failed to malloc, err=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
    }
    return szValue;
}
