// Reads the pairs of the first section of a name into the caller's hash; a
// later pair of a key wins. The body ends at the next line beginning with
// "[". Comment characters are not special here.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"
#include "qlib_str.h"

int QLIBCFileGetSection(const char *szFile, const char *szSection, PQLIBSZHASH *ppsh)
{
    if (!szFile || !szSection || !ppsh || !*ppsh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qlibfile::SzList pair(QLIBCSzListAlloc(512));
    if (!pair.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::LineReader reader(fp.get());
    bool bInside = false;
    while (reader.Next()) {
        std::string_view line = reader.Text();
        if (!bInside) {
            bInside = QLIBCFileMatchSection(line.data(), static_cast<int>(line.size()), szSection) == 1;
            continue;
        }
        if (!line.empty() && line[0] == '[') {
            break;
        }
        QLIBCSzListReset(pair.p);
        if (QLIBCStrSepPair(line.data(), &pair.p) < 0) {
            continue; // not a pair
        }
        if (QLIBCSzHashSetValue(ppsh, QLIBCSzListGet(pair.p, 0), QLIBCSzListGet(pair.p, 1)) < 0) {
            return -1;
        }
    }
    return static_cast<int>((*ppsh)->nItem);
}
