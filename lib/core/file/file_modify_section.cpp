// Rewrites a section file safely, replacing every section of a name by a
// new one (flags bit 0) or removing it. Comment lines of an old body are
// kept after the new pairs; lines before the first header never change.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileModifySection(const char *szFile, const char *szSection, const char *szNewName, PQLIBSZHASH psh, int flags,
                           const char *szFormat)
{
    if (!szFile || !szSection) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    qlibfile::FilePtr fpOld(qlibfile::OpenForReading(szFile));
    if (!fpOld) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }

    bool bMatched = false;
    bool bInside = false;
    qlibfile::LineReader reader(fpOld.get());
    while (reader.Next()) {
        // Headers are judged on the line as text, as the readers see it;
        // the line itself is copied byte for byte.
        std::string_view line = reader.Text();
        int cbLine = static_cast<int>(line.size());
        if (QLIBCFileMatchSection(line.data(), cbLine, szSection) == 1) {
            bMatched = true;
            bInside = true;
            if ((flags & QLIB_SECTION_REPLACE) &&
                QLIBCSzHashToFile(rewrite.Out(), szNewName ? szNewName : szSection, psh, szFormat) != 0) {
                return -1;
            }
            continue;
        }
        if (QLIBCFileIsSectionLine(line.data(), cbLine)) {
            bInside = false;
        } else if (bInside && (line.empty() || (line[0] != '#' && line[0] != ';'))) {
            continue; // a pair or other line of the old body
        }
        if (rewrite.Write(reader.View()) != 0) {
            return -1;
        }
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    if (!bMatched) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0; // nothing to change: the file is left as it was
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
