// Writes a list section ("global", "home", "printers") back as it was read:
// its header and every line after a tab, comments and blank lines included.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"

int ReservedSectionDump(FILE *fp, PQLIBSZLIST pslSection)
{
    if (!fp || !pslSection || pslSection->nItem == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The name and every line are written as one line each; a text that
    // would end its line early is not written, and the dump keeps the old
    // configuration. A carriage return inside a line is the file's own
    // text, kept by the build and read by the file server as part of the
    // line, so it goes back as it came; one at either end cannot have come
    // from the file, whose lines the build trims.
    for (uint32_t i = 0; i < pslSection->nItem; ++i) {
        const char *sz = QLIBCSzListGet(pslSection, static_cast<int>(i));
        size_t cch = sz ? strlen(sz) : 0;
        if (!sz || strchr(sz, '\n') || (cch > 0 && (sz[0] == '\r' || sz[cch - 1] == '\r'))) {
            const char *szSection = QLIBCSzListGet(pslSection, 0);
            QLIB_LOGERR("line break in section [%s]", szSection ? szSection : "");
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    std::string out = "[";
    out += QLIBCSzListGet(pslSection, 0);
    out += "]\n";
    for (uint32_t i = 1; i < pslSection->nItem; ++i) {
        out += '\t';
        out += QLIBCSzListGet(pslSection, static_cast<int>(i));
        out += '\n';
    }
    if (fwrite(out.data(), 1, out.size(), fp) != out.size()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
