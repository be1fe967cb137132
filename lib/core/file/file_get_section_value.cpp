// Reads one value of a section into a caller's buffer, shortened to fit.
#include <cstdio>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

int QLIBCFileGetSectionValue(const char *szFile, const char *szSection, const char *szKey, char *szValue, int cbValue)
{
    QLIB_FILE_REQUIRE(szFile, "((void *)0) != szFile", -1);
    QLIB_FILE_REQUIRE(szSection, "((void *)0) != szSection", -1);
    QLIB_FILE_REQUIRE(szKey, "((void *)0) != szKey", -1);
    QLIB_FILE_REQUIRE(szValue, "((void *)0) != szValue", -1);
    QLIB_FILE_REQUIRE(0 < cbValue, "0 < cbValue", -1);

    qlibfile::SzHash section(QLIBCSzHashAlloc(1024));
    if (!section.p) {
        return -1;
    }
    int nPairs = QLIBCFileGetSection(szFile, szSection, &section.p);
    if (nPairs < 0) {
        return -1;
    }
    if (nPairs < 1) {
        QLIB_ERR_SET(ERR_NO_SECTION);
        return -1;
    }
    const char *szFound = QLIBCSzHashGetValue(section.p, szKey);
    if (!szFound) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    // Cut on purpose: callers have always had the value shortened to fit.
    (void)snprintf(szValue, static_cast<size_t>(cbValue), "%s", szFound);
    return 0;
}
