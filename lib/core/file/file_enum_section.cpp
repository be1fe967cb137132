// Lists the names of the sections of a file, in file order.
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

// Pushes the name of each line that QLIBCFileIsSectionLine takes as a header onto the caller's
// list, in file order. The name is the text between the first "[" and the last "]" of the trimmed
// line. The result is the list's item count, earlier items included.
int QLIBCFileEnumSection(const char *szFile, PQLIBSZLIST *ppsl)
{
    if (!szFile || !ppsl || !*ppsl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    qlibfile::LineReader reader(fp.get());
    while (reader.Next()) {
        std::string_view line = reader.Text();
        if (!QLIBCFileIsSectionLine(line.data(), static_cast<int>(line.size()))) {
            continue;
        }
        // Such a header fails the whole call, and the names pushed before it stay in the list.
        if (reader.Length() >= 1024) {
            return -1; // no header is that long
        }
        std::string header = qlibfile::Trimmed(line);
        size_t open = header.find('[');
        size_t close = header.rfind(']');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        // For example, "[ net ]" gives open 0 and close 6, so substr(1, 5) pushes " net " with its
        // inner blanks kept.
        if (QLIBCSzListPush(ppsl, header.substr(open + 1, close - open - 1).c_str()) < 0) {
            return -1;
        }
    }
    return static_cast<int>((*ppsl)->nItem);
}
