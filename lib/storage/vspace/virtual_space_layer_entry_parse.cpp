// Parses the value of a layer line, items separated by ',', into a layer
// hash and/or a chain of entries. Empty items are skipped; an item without
// ':' ends the parse as a failure, with the items before it already set.
#include <string>

#include "qlib_err.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

int QORVVirtualSpaceLayerEntryParse(const char *szValue, PQLIBSZHASH *ppsh, VSPACE_LAYER_ENTRY **ppEntry)
{
    if (!szValue || (ppsh && !*ppsh)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Items are cut out of a copy; the caller's text stays as it was.
    std::string szCopy(szValue);
    VSPACE_LAYER_ENTRY *pHead = nullptr;
    VSPACE_LAYER_ENTRY *pTail = nullptr;
    size_t pos = 0;
    while (pos <= szCopy.size()) {
        size_t end = szCopy.find(',', pos);
        if (end == std::string::npos) {
            end = szCopy.size();
        }
        if (end > pos) {
            std::string szItem = szCopy.substr(pos, end - pos);
            if (VSpaceLayerItemParse(szItem.c_str(), ppsh, &pTail, ppEntry ? &pHead : nullptr) != 0) {
                vspace::EntryListFree(pHead);
                return -1;
            }
        }
        pos = end + 1;
    }
    if (ppEntry) {
        *ppEntry = pHead;
    }
    return 0;
}
