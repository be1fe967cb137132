// Reads the value of one key of a key=value file: the first matching line,
// or the last one that has a value. A line whose value is empty before
// trimming holds no value; one that trims to empty holds the empty value.
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileGetKeyValue(const char *szFile, const char *szKey, char *szBuf, int cbBuf, int flags)
{
    if (!szFile || !szKey || flags < 0 || (!szBuf && cbBuf > 0)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    FilePtr fp(qlibfile::OpenForReading(szFile));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }

    bool found = false;
    std::string value;
    qlibfile::LineReader reader(fp.get());
    while (reader.Next()) {
        if (!qlibfile::LineHasKey(reader.Text(), szKey)) {
            continue;
        }
        // The value is what follows the "=" that ends the key, in the line
        // as read (a line may begin with "=", which is no key).
        std::string_view line = reader.Text();
        size_t keyStart = line.find_first_not_of('=');
        size_t eq = keyStart == std::string_view::npos ? keyStart : line.find('=', keyStart);
        std::string_view rest = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        rest = rest.substr(0, rest.find('\n'));
        if (rest.empty()) {
            if (flags & QLIB_KV_LAST) {
                continue;
            }
            break;
        }
        value = qlibfile::Trimmed(rest);
        found = true;
        if (!(flags & QLIB_KV_LAST)) {
            break;
        }
    }

    if (!found) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return 0;
    }
    if (szBuf && qlibfile::CopyOut(value, szBuf, cbBuf) != 0) {
        return -1;
    }
    return static_cast<int>(value.size()) + 1;
}
