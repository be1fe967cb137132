// Builds a shell line for the backup tools with every argument in double
// quotes and the characters the shell still reads there escaped. Control
// characters are refused outright: no quoting makes a newline safe.
#include <cstdarg>
#include <cstring>
#include <string>

#include "qorv_backup.h"

namespace
{

bool HasControl(const char *sz)
{
    return strpbrk(sz, "\b\a\f\n\r\v\t") != nullptr;
}

} // namespace

int QORVBkpFormatQuotedCommand(char *szBuf, size_t cbBuf, const char *szFormat, ...)
{
    if (!szBuf || !szFormat || cbBuf == 0) {
        return -1;
    }
    szBuf[0] = '\0';
    if (HasControl(szFormat)) {
        return -1;
    }
    std::string out;
    size_t cbMax = cbBuf - 1;
    va_list ap;
    va_start(ap, szFormat);
    int ret = 0;
    for (const char *p = szFormat; *p; ++p) {
        if (*p != '%') {
            if (out.size() < cbMax) {
                out += *p;
            }
            continue;
        }
        ++p;
        if (*p == '%') {
            if (out.size() < cbMax) {
                out += '%';
            }
            continue;
        }
        if (*p != 's') {
            ret = -1;
            break;
        }
        const char *szArg = va_arg(ap, const char *);
        if (!szArg || !szArg[0]) {
            continue;
        }
        if (HasControl(szArg)) {
            ret = -1;
            break;
        }
        std::string quoted = "\"";
        for (const char *q = szArg; *q; ++q) {
            if (strchr("\\$\"`", *q)) {
                quoted += '\\';
            }
            quoted += *q;
        }
        quoted += '"';
        if (out.size() + quoted.size() > cbMax) {
            ret = -1;
            break;
        }
        out += quoted;
    }
    va_end(ap);
    if (ret != 0) {
        szBuf[0] = '\0';
        return -1;
    }
    memcpy(szBuf, out.c_str(), out.size() + 1);
    return 0;
}
