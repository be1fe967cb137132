// The share-name rule: up to 32 characters of letters, digits, blanks, "-",
// "." and "_" or any non-ASCII character; no "-" or blank first, no blank
// last. Names that pass can stand in a section header and as a folder.
#include <cstring>

#include "qlib_utf8.h"
#include "qorv_share.h"

int BlQLIBIsShareName(const char *szName)
{
    if (!szName || !*szName) {
        return 0;
    }
    size_t cb = strlen(szName);
    if (szName[0] == '-' || szName[0] == ' ' || szName[cb - 1] == ' ') {
        return 0;
    }
    for (size_t i = 0; i < cb; ++i) {
        unsigned char c = static_cast<unsigned char>(szName[i]);
        bool blOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '-' || c == '.' || c == '_' || c >= 0x80;
        if (!blOk) {
            return 0;
        }
    }
    int nChars = QLIBCUnicodeUTF8StrCountChar(szName);
    return nChars > 0 && nChars <= QORV_SHARE_NAME_MAX_CHARS ? 1 : 0;
}
