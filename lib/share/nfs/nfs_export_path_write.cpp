// Starts the line of an exported path: a line feed, then the path with
// every byte the exports reader would take for a separator, a quote, a
// comment or an escape written as a backslash and three octal digits.
#include <string>

#include "qlib_err.h"
#include "qorv_nfs.h"

int NFSExportPathWrite(FILE *fp, const char *szPath)
{
    if (!fp || !szPath) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string out = "\n";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szPath); *p; ++p) {
        unsigned char c = *p;
        bool blEscape = c < 0x20 || c == 0x7F || c == ' ' || c == '"' || c == '#' || c == '\\';
        if (blEscape) {
            char szOct[5]; // a byte is at most three octal digits
            (void)snprintf(szOct, sizeof(szOct), "\\%03o", c);
            out += szOct;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (fwrite(out.data(), 1, out.size(), fp) != out.size()) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    return 0;
}
