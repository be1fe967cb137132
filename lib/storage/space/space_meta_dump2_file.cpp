// Replaces the space meta file "/tmp/space/space_meta.status" with the
// descriptions and reuse identifiers of the spaces. Descriptions come from
// the disks and the pool stores, so control characters are dropped: a
// line feed in one would add keys or sections of its own.
#include <string>

#include "qlib_err.h"
#include "qorv_space.h"
#include "qorv_space_int.h"

namespace
{

std::string Printable(const char *szText, size_t cbField)
{
    std::string out;
    for (size_t i = 0; i < cbField && szText[i]; ++i) {
        unsigned char ch = static_cast<unsigned char>(szText[i]);
        if (ch >= 0x20 && ch != 0x7F) {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

} // namespace

int QORVSpaceMetaDump2File(const SPACE_META *pMetaList)
{
    std::string szText;
    for (const SPACE_META *pMeta = pMetaList; pMeta; pMeta = pMeta->pNext) {
        // Appended piece by piece: GCC 12 misreads "literal" + std::string
        // as an overlapping copy at -O3.
        szText.append("[").append(Printable(pMeta->szPath, sizeof(pMeta->szPath))).append("]\n");
        szText.append("\t desc=\"").append(Printable(pMeta->szDesc, sizeof(pMeta->szDesc))).append("\"\n");
        szText.append("\t reuse_space_id=\"")
            .append(Printable(pMeta->szReuseSpaceId, sizeof(pMeta->szReuseSpaceId)))
            .append("\"\n");
    }
    const char *szStep = nullptr;
    if (!space::SpaceFileReplace(SPACE_META_FILE, szText, &szStep)) {
        QLIB_LOGERR("failed to write space meta file [%s], errno=%m", SPACE_META_FILE);
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
