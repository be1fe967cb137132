// Writes a section to an open stream: an optional "[name]" header and every
// pair of a string hash in the hash's slot order.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCSzHashToFile(FILE *fp, const char *szSection, PQLIBSZHASH psh, const char *szFormat)
{
    if (!szFormat) {
        szFormat = QLIB_KV_FORMAT;
    }
    if (!fp || !QLIBCFileCheckFormat(szFormat)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Nothing goes out unless every line stays a line of its own.
    if (qlibfile::RequireOneLine(szSection, "the section name") != 0 || qlibfile::RequireOneLinePairs(psh) != 0) {
        return -1;
    }
    if (szSection && fprintf(fp, "[%s]\n", szSection) < 0) {
        QLIB_ERR_SET(ERR_WRITE);
        return -1;
    }
    if (!psh) {
        return 0;
    }
    qlibfile::SzList keys(QLIBCSzListAlloc(1024));
    if (!keys.p || QLIBCSzHashEnumKey(psh, &keys.p) < 0) {
        return -1;
    }
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        if (qlibfile::WritePair(fp, szFormat, szKey, QLIBCSzHashGetValue(psh, szKey)) != 0) {
            return -1;
        }
    }
    return 0;
}
