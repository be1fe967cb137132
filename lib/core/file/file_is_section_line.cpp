// Tells whether a line is a "[name]" header: "[" first, and "]" as the last
// character that is not white space, after the first.
#include <cctype>

#include "qlib_file.h"

int QLIBCFileIsSectionLine(const char *szLine, int cbLine)
{
    if (!szLine || cbLine < 2 || szLine[0] != '[') {
        return 0;
    }
    int i = cbLine - 1;
    while (i > 0 && isspace(static_cast<unsigned char>(szLine[i]))) {
        --i;
    }
    return i > 0 && szLine[i] == ']' ? 1 : 0;
}
