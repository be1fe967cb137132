// Replaces every occurrence of a text in a file, line by line, through the
// safe rewrite. Occurrences do not overlap and the new text is never
// searched again; a file without the text is left untouched.
#include <cstring>
#include <string>
#include <string_view>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileReplaceSubStr(const char *szFile, const char *szOld, const char *szNew)
{
    if (!szFile || !szOld || szOld[0] == '\0' || !szNew) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fpOld(qlibfile::OpenForReading(szFile));
    if (!fpOld) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }
    std::string_view old(szOld);
    int nReplaced = 0;
    qlibfile::LineReader reader(fpOld.get());
    std::string out;
    while (reader.Next()) {
        std::string_view line = reader.View();
        out.clear();
        size_t from = 0;
        for (size_t at; (at = line.find(old, from)) != std::string_view::npos; from = at + old.size()) {
            out.append(line.substr(from, at - from)).append(szNew);
            ++nReplaced;
        }
        out.append(line.substr(from));
        if (rewrite.Write(out) != 0) {
            return -1;
        }
    }
    if (nReplaced == 0) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    if (reader.Failed()) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return rewrite.Commit() == 0 ? nReplaced : -1;
}
