// Whether a name may be a local user's name: at most 64 characters of
// letters, digits, '.', '-', '_', blanks and any non-ASCII character, not
// starting with '-' or a blank, not ending with a blank, and neither "."
// nor "..", which as home folders would name the homes folder or its parent.
#include <cstring>

#include "qlib_utf8.h"
#include "qorv_user.h"

int QORVUserNameIsValid(const char *szName)
{
    if (!szName || !*szName) {
        return 0;
    }
    if (strcmp(szName, ".") == 0 || strcmp(szName, "..") == 0) {
        return 0;
    }
    int nChars = QLIBCUnicodeUTF8StrCountChar(szName);
    if (nChars < 0 || nChars > QORV_USER_NAME_MAX_CHARS) {
        return 0;
    }
    size_t cch = strlen(szName);
    if (szName[0] == '-' || szName[0] == ' ' || szName[cch - 1] == ' ') {
        return 0;
    }
    for (size_t i = 0; i < cch; ++i) {
        unsigned char c = static_cast<unsigned char>(szName[i]);
        bool blOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ' ' || c >= 0x80;
        if (!blOk) {
            return 0;
        }
    }
    return 1;
}
