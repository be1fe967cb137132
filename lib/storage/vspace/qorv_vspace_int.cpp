// Helpers of the layer-file operations; see qorv_vspace_int.h.
#include "qorv_vspace_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"

namespace vspace
{

bool ItemValueFits(std::string_view text)
{
    return text.find_first_of("\n\r\",") == std::string_view::npos;
}

// An item the hash lacks passes. The first item that does not fit sets the error and stops the
// check.
int RequireItemsFit(PQLIBSZHASH psh)
{
    auto fits = [psh](const char *szName) {
        const char *szValue = QLIBCSzHashGetValue(psh, szName);
        if (szValue && !ItemValueFits(szValue)) {
            QLIB_LOGERR("bad item %s: a line break, quote or ',' in its device", szName);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return false;
        }
        return true;
    };
    if (!fits(VSPACE_ITEM_SPACE) || !fits(VSPACE_ITEM_REFERENCE)) {
        return -1;
    }
    // The table ends at the row whose id is 0.
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (!fits(pImpl->szName)) {
            return -1;
        }
    }
    return 0;
}

const VSPACE_IMPL *ImplByName(std::string_view name)
{
    // A linear scan, so the first row with a matching name wins.
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (name == pImpl->szName) {
            return pImpl;
        }
    }
    return nullptr;
}

const VSPACE_IMPL *ImplById(int nId)
{
    for (const VSPACE_IMPL *pImpl = gVSpaceImplTable; pImpl->nId != 0; ++pImpl) {
        if (pImpl->nId == nId) {
            return pImpl;
        }
    }
    return nullptr;
}

void EntryListFree(VSPACE_LAYER_ENTRY *pList)
{
    // A null list frees nothing.
    while (pList) {
        VSPACE_LAYER_ENTRY *pNext = pList->pNext;
        free(pList->szName);
        free(pList->szValue);
        free(pList);
        pList = pNext;
    }
}

std::optional<std::string> LineValue(std::string_view line)
{
    // Only the first '=' splits the line, so later '=' signs stay in the value. Trace for `A="x"`
    // followed by a line feed: the opening quote is cut, then the line feed, which leaves a
    // closing quote at the end, and that is cut too. The result is x. A carriage return is not
    // cut.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = line.substr(eq + 1);
    if (!value.empty() && value.front() == '"') {
        value.remove_prefix(1);
    }
    if (!value.empty() && value.back() == '\n') {
        value.remove_suffix(1);
    }
    if (!value.empty() && value.back() == '"') {
        value.remove_suffix(1);
    }
    return std::string(value);
}

int WalkLines(const LineVisitor &visit)
{
    // The hash is allocated before the lock is taken, so running out of memory never holds the
    // lock.
    Hash hash(QLIBCSzHashAlloc(1024));
    if (!hash.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The guard is declared before the open, so whatever lock the open leaves in lock.fp is
    // released on every return.
    LockGuard lock;
    FILE *fp = QORVVirtualSpaceLayerOpen(&lock.fp, "r");
    if (!fp) {
        QLIB_ERR_SET(kErrFileUnreadable);
        return -1;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    while (getline(&szLine, &cbLine, fp) >= 0) {
        std::optional<std::string> value = LineValue(szLine);
        if (!value) {
            continue;
        }
        // Emptied for each line so that items of an earlier line never reach the visitor of this
        // one.
        QLIBCSzHashClear(hash.p);
        // A line that fails to parse is still visited, with blParsed false, and the visitor
        // decides whether to go on.
        bool blParsed = QORVVirtualSpaceLayerEntryParse(value->c_str(), &hash.p, nullptr) == 0;
        if (visit(*value, hash.p, blParsed) == Walk::Stop) {
            break;
        }
    }
    free(szLine);
    QORVVirtualSpaceLayerClose(fp, &lock.fp);
    return 0;
}

} // namespace vspace

namespace vspace
{

void DevOut(const char *szDev, char *szBuf, int cbBuf)
{
    // With a null device, an empty string is written.
    if (!szBuf || cbBuf < 1) {
        return;
    }
    (void)snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", szDev ? szDev : "");
}

} // namespace vspace

namespace vspace
{

int SpaceInputGet(SPACE_INFO *pSpace, char **pszUuid, PQLIBSZHASH *ppsh)
{
    if (!pSpace) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Only adds a log line with the code, file and line of the failed read.
    if (QORVVirtualSpaceCommonInputGet(pSpace, pszUuid, ppsh) != 0) {
        QLIB_LOGERR("Failed to get space info [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    return 0;
}

int LayerChangeBegin(SPACE_INFO *pSpace, int nId, int nAction, int nUnload, LayerChange *pChange,
                     char (&szDev)[VSPACE_DEV_SIZE])
{
    char *szUuid = nullptr;
    PQLIBSZHASH psh = nullptr;
    if (SpaceInputGet(pSpace, &szUuid, &psh) != 0) {
        return -1;
    }
    // The uuid and hash are handed to the guards right after the read, so they are freed even when
    // a later step fails.
    pChange->hash.p = psh;
    pChange->uuid.reset(szUuid);
    // Only an answer of exactly 1 lets the change go ahead; any other answer stops it.
    if (QORVVirtualSpaceCanDo(pSpace, nAction, nId, nullptr) != 1) {
        return -1;
    }
    // The device buffer's size comes from the array reference, so it always matches
    // VSPACE_DEV_SIZE.
    if (VSpaceOpUnloadAbove(szUuid, pSpace, nId, pChange->hash.p, nUnload, szDev, sizeof(szDev)) != 0) {
        QLIB_LOGERR("Failed to unload top layer of space type [%X] of space [%s]", nId, pSpace->szPath);
        QLIB_ERR_SET(ERR_STEP_FAILED);
        return -1;
    }
    return 0;
}

} // namespace vspace
