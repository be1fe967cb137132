// Tells whether a line is the header of one section: "[", the exact name
// (case matters), "]", and nothing but white space after it.
#include <cctype>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"

int QLIBCFileMatchSection(const char *szLine, int cbLine, const char *szSection)
{
    if (!szLine || !szSection) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    size_t cbName = strlen(szSection);
    if (cbLine < 0 || static_cast<size_t>(cbLine) < cbName + 2 || szLine[0] != '[' ||
        memcmp(szLine + 1, szSection, cbName) != 0 || szLine[cbName + 1] != ']') {
        return 0;
    }
    for (int i = static_cast<int>(cbName) + 2; i < cbLine; ++i) {
        if (!isspace(static_cast<unsigned char>(szLine[i]))) {
            return 0;
        }
    }
    return 1;
}
