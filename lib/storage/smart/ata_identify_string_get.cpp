// An IDENTIFY text field as text. The disk stores each two characters of
// the field swapped in one 16-bit word and pads the field with blanks.
#include <cctype>
#include <cstring>

#include "qorv_smart.h"

namespace
{

constexpr size_t kLongestField = 64;

} // namespace

int AtaIdentifyStringGet(char *szOut, size_t cbOut, const unsigned char *pField, size_t cbField)
{
    if (!szOut || !pField || cbOut == 0 || cbField > kLongestField) {
        return -1;
    }
    char szText[kLongestField + 1] = {};
    for (size_t i = 0; i + 1 < cbField; i += 2) {
        szText[i] = static_cast<char>(pField[i + 1]);
        szText[i + 1] = static_cast<char>(pField[i]);
    }
    if (cbField % 2 != 0) {
        szText[cbField - 1] = static_cast<char>(pField[cbField - 1]);
    }

    const char *pStart = szText;
    while (*pStart && isspace(static_cast<unsigned char>(*pStart))) {
        ++pStart;
    }
    size_t cbText = strlen(pStart);
    while (cbText > 0 && isspace(static_cast<unsigned char>(pStart[cbText - 1]))) {
        --cbText;
    }
    if (cbText >= cbOut) {
        return -1;
    }
    memcpy(szOut, pStart, cbText);
    szOut[cbText] = '\0';
    return 0;
}
