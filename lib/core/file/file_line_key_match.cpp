// Tells whether a line of a key=value file is the pair of a key: the key
// text before the first "=" is trimmed (blanks, then one pair of enclosing
// quotes) and compared exactly. Comment lines never match.
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileLineKeyMatch(char *szLine, const char *szKey)
{
    if (!szLine || !szKey) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    if (szLine[0] == '#' || szLine[0] == ';') {
        return 0;
    }
    // Empty fields in front (a line beginning with "=") are skipped.
    char *szField = szLine + strspn(szLine, "=");
    if (*szField == '\0') {
        return 0;
    }
    char *szEnd = strchr(szField, '=');
    if (szEnd) {
        *szEnd = '\0';
    }
    return qlibfile::Trimmed(szField) == szKey ? 1 : 0;
}
