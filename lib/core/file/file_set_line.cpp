// Replaces or deletes the first (or last) line of a file that matches a
// pattern, through the safe rewrite. A file that does not exist is created
// with the new line.
#include <string>
#include <string_view>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileSetLine(const char *szFile, const char *szPattern, const char *szNewLine, int flags)
{
    if (!szFile || !szPattern || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (qlibfile::RequireOneLine(szNewLine, "the new line") != 0) {
        return -1;
    }
    FilePtr fpOld;
    int nOpened = qlibfile::OpenOrCreate(szFile, fpOld, [szNewLine](FILE *fp) {
        return szNewLine ? qlibfile::WriteText(fp, std::string(szNewLine) + "\n") : 0;
    });
    if (nOpened != 0) {
        return nOpened; // created with the line, or failed
    }
    qlibfile::SafeRewrite rewrite;
    if (rewrite.Begin(szFile, fpOld.get()) != 0) {
        return -1;
    }
    // The file is read whole and written back in three pieces (the text
    // before the line, the new line, the text after it) rather than a line
    // at a time: crontabs and the like run to thousands of lines.
    std::string text;
    if (!qlibfile::ReadAll(fpOld.get(), rewrite.OldSize(), text)) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    size_t targetStart = std::string::npos;
    size_t targetEnd = 0;
    for (size_t start = 0; start < text.size();) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        // The matcher reads the line as a C text, line feed included, as
        // a line read on its own would be; the byte after it is lent.
        char after = text[end];
        text[end] = '\0';
        bool match = QLIBCFileLineMatch(text.data() + start, szPattern, flags) != 0;
        text[end] = after;
        if (match) {
            targetStart = start;
            targetEnd = end;
            if (!(flags & QLIB_LINE_LAST)) {
                break;
            }
        }
        start = end;
    }
    if (targetStart == std::string::npos) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    std::string_view all(text);
    if (rewrite.Write(all.substr(0, targetStart)) != 0 ||
        (szNewLine && rewrite.Write(std::string(szNewLine) + "\n") != 0) || rewrite.Write(all.substr(targetEnd)) != 0) {
        return -1;
    }
    return rewrite.Commit() == 0 ? 1 : -1;
}
