// Accepts a key/value line format: "%s", then "=", then "%s", then a line
// feed, in that order (other text may stand between them).
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"

int QLIBCFileCheckFormat(const char *szFormat)
{
    if (!szFormat) {
        return 1;
    }
    const char *p = strstr(szFormat, "%s");
    if (p) {
        p = strchr(p + 2, '=');
    }
    if (p) {
        p = strstr(p + 1, "%s");
    }
    if (p) {
        p = strchr(p + 2, '\n');
    }
    if (!p) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return 0;
    }
    return 1;
}
