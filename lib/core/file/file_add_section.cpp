// Appends a section at the end of a file (created when missing) unless a
// section of that name exists. The file is appended to in place, after a
// line feed when its last line lacks one.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileAddSection(const char *szFile, const char *szSection, PQLIBSZHASH psh, const char *szFormat)
{
    if (!szFile || !szSection || !psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The section is appended in place: refuse before the first byte.
    if (qlibfile::RequireOneLine(szSection, "the section name") != 0 || qlibfile::RequireOneLinePairs(psh) != 0) {
        return -1;
    }
    FilePtr fp(fopen(szFile, "a+e"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    bool bEndsWithNewline = false;
    {
        qlibfile::LineReader reader(fp.get());
        while (reader.Next()) {
            std::string_view line = reader.Text();
            if (QLIBCFileMatchSection(line.data(), static_cast<int>(line.size()), szSection) == 1) {
                return 0;
            }
        }
        if (reader.Failed()) {
            QLIB_ERR_SET(ERR_READ);
            return -1;
        }
        // An empty file counts as not ending with a line feed.
        bEndsWithNewline = reader.LastLineTerminated();
    }
    if (fseek(fp.get(), 0, SEEK_END) != 0 || (!bEndsWithNewline && qlibfile::WriteText(fp.get(), "\n") != 0)) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (QLIBCSzHashToFile(fp.get(), szSection, psh, szFormat) != 0 || qlibfile::FlushAndSync(fp.get()) != 0) {
        return -1;
    }
    return 1;
}
