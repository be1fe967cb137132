// Tells whether a line matches a text pattern: at its start, at its end
// (before the line feed) or anywhere, optionally without regard to case
// (both upper-cased in UTF-8). Comment lines never match.
#include <string>
#include <string_view>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_utf8.h"

namespace
{

// The text upper-cased in UTF-8; false when it cannot be converted.
bool Upper(const char *szText, std::string *pOut)
{
    int cb = QLIBCUnicodeUTF8StrUpper(szText, nullptr, 0);
    if (cb < 0) {
        return false;
    }
    pOut->assign(static_cast<size_t>(cb) + 1, '\0');
    if (QLIBCUnicodeUTF8StrUpper(szText, pOut->data(), cb + 1) != cb) {
        return false;
    }
    pOut->resize(static_cast<size_t>(cb));
    return true;
}

} // namespace

int QLIBCFileLineMatch(const char *szLine, const char *szPattern, int flags)
{
    if (!szLine || !szPattern || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    if (szLine[0] == '#' || szLine[0] == ';') {
        return 0;
    }
    // Callers match every line of a file: the texts are copied only to
    // upper-case them.
    std::string upperLine;
    std::string upperPattern;
    std::string_view line(szLine);
    std::string_view pattern(szPattern);
    if (flags & QLIB_LINE_NOCASE) {
        if (!Upper(szLine, &upperLine) || !Upper(szPattern, &upperPattern)) {
            return 0;
        }
        line = upperLine;
        pattern = upperPattern;
    }
    if (flags & QLIB_LINE_BEGIN) {
        return line.starts_with(pattern) ? 1 : 0;
    }
    if (flags & QLIB_LINE_END) {
        return line.substr(0, line.find('\n')).ends_with(pattern) ? 1 : 0;
    }
    return line.find(pattern) != std::string_view::npos ? 1 : 0;
}
