// The rule a local group's name follows: at most 15 characters of letters,
// digits, '.', '-', '_', blanks and any non-ASCII character, neither
// starting with '-' or a blank nor ending with a blank.
#include <cstring>

#include "qlib_utf8.h"
#include "qorv_group.h"

int QORVGroupNameIsValid(const char *szName)
{
    if (!szName || !*szName) {
        return 0;
    }
    int cch = QLIBCUnicodeUTF8StrCountChar(szName);
    if (cch < 0 || cch > QORV_GROUP_NAME_MAX_CHARS) {
        return 0;
    }
    size_t cb = strlen(szName);
    if (szName[0] == '-' || szName[0] == ' ' || szName[cb - 1] == ' ') {
        return 0;
    }
    for (size_t i = 0; i < cb; ++i) {
        unsigned char c = static_cast<unsigned char>(szName[i]);
        bool blOk = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_' || c == ' ';
        if (!blOk) {
            return 0;
        }
    }
    return 1;
}
