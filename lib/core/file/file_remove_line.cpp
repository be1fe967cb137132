// Deletes every line of a file that equals a text exactly (line feed
// aside), through the safe rewrite. A file without such a line is left
// untouched.
#include <string_view>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileRemoveLine(const char *szFile, const char *szLine)
{
    if (!szFile || !szLine) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    return qlibfile::RemoveMatchingLines(szFile, [szLine](const qlibfile::LineReader &reader) {
        std::string_view text = reader.View();
        if (text.ends_with('\n')) {
            text.remove_suffix(1);
        }
        return text == szLine;
    });
}
