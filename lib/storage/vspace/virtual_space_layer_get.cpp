// Reads the layer line of one space, found by its UUID (the line's key) or
// by its SPACE device, under the shared layer lock. A space without a line
// answers 0x2000, which callers take as a space without layers. The layer
// file lives in "/tmp": only a file of root's own is read, and anything
// else at its name counts as a file that cannot be opened.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_vspace.h"
#include "qorv_vspace_int.h"

namespace
{

constexpr int kValueSize = 1024;

// The value of the first line whose SPACE item, up to the ',' after it, is
// szSpacePath. A line whose SPACE item is its last one is skipped.
bool FindBySpacePath(const char *szFile, const char *szSpacePath, std::string &value)
{
    FILE *fp = storage::OwnFileOpen(szFile);
    if (!fp) {
        QLIB_LOGERR("failed to fopen [%s], errno=%m", szFile);
        return false;
    }
    const std::string_view item = VSPACE_ITEM_SPACE ":";
    bool blFound = false;
    char *szLine = nullptr;
    size_t cbLine = 0;
    while (!blFound && getline(&szLine, &cbLine, fp) >= 0) {
        std::string_view line(szLine);
        size_t open = line.find("=\"");
        if (open == std::string_view::npos) {
            continue;
        }
        std::string_view rest = line.substr(open + 2);
        size_t close = rest.rfind('"');
        std::string_view lineValue =
            close == std::string_view::npos ? rest.substr(0, rest.find('\n')) : rest.substr(0, close);
        // Names compare whole: the item must start the value or follow a ','.
        size_t at = lineValue.find(item);
        while (at != std::string_view::npos && at != 0 && lineValue[at - 1] != ',') {
            at = lineValue.find(item, at + 1);
        }
        if (at == std::string_view::npos) {
            continue;
        }
        std::string_view device = lineValue.substr(at + item.size());
        size_t comma = device.find(',');
        if (comma == std::string_view::npos || device.substr(0, comma) != szSpacePath) {
            continue;
        }
        value.assign(lineValue);
        blFound = true;
    }
    free(szLine);
    (void)fclose(fp);
    return blFound;
}

} // namespace

int QORVVirtualSpaceLayerGet(const char *szFile, const VSPACE_LAYER_KEY *pKey, PQLIBSZHASH *ppsh,
                             VSPACE_LAYER_ENTRY **ppEntry)
{
    if (!szFile || !pKey || (!pKey->szUuid && !pKey->szSpacePath) || (ppsh && !*ppsh)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A link that leads nowhere is no missing file but a planted name: it is
    // refused below, with its log line.
    struct stat st;
    if (lstat(szFile, &st) != 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    vspace::LockGuard lock;
    if (QORVVirtualSpaceLayerLock(LOCK_SH, &lock.fp) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    std::string value;
    if (pKey->szUuid) {
        char szValue[kValueSize];
        // The key reader refuses anything but root's own file in "/tmp"
        // as a file it cannot open.
        int ret = QLIBCFileGetKeyValue(szFile, pKey->szUuid, szValue, sizeof(szValue), 0);
        if (ret == 0 || (ret < 0 && QLIBCErrGet() == ERR_OPEN)) {
            QLIB_ERR_SET(ERR_NOT_FOUND);
            return -1;
        }
        if (ret < 0) {
            QLIB_LOGERR("failed to get key (%s) from %s. [0x%04X %s:%d]", pKey->szUuid, szFile, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        value = szValue;
    } else if (!FindBySpacePath(szFile, pKey->szSpacePath, value)) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return QORVVirtualSpaceLayerEntryParse(value.c_str(), ppsh, ppEntry);
}
