// Reads the first (or last) line of a file that matches a pattern, without
// its line feed.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

// Tests each line with QLIBCFileLineMatch under the caller's flags, keeping the first match or,
// with QLIB_LINE_LAST, the last. The kept line is copied into the zeroed buffer. The result is its
// length plus one, 0 when no line matched, or -1 on bad input, an open failure or a copy failure.
int QLIBCFileGetLine(const char *szFile, const char *szPattern, char *szBuf, int cbBuf, int flags)
{
    if (!szFile || !szPattern || !szBuf || cbBuf <= 0 || flags < 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    bool bFound = false;
    std::string found;
    qlibfile::LineReader reader(fp.get());
    while (reader.Next()) {
        if (!QLIBCFileLineMatch(reader.Line(), szPattern, flags)) {
            continue;
        }
        std::string_view line = reader.Text();
        // Only one final line feed is dropped; a last line without one is kept whole.
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        found = line;
        bFound = true;
        if (!(flags & QLIB_LINE_LAST)) {
            break;
        }
    }
    if (!bFound) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    memset(szBuf, 0, static_cast<size_t>(cbBuf));
    if (qlibfile::CopyOut(found, szBuf, cbBuf) != 0) {
        return -1;
    }
    // For example, the kept line "port=80\n" becomes "port=80" and returns 8.
    return static_cast<int>(found.size()) + 1;
}
