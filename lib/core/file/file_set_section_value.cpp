// Sets one key of an existing section that holds pairs, by reading the
// section, changing the key and writing the section back.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_file_internal.h"

// Sets one key of a section by reading its pairs into a hash, setting the key there, and writing
// the whole section back under its own name through QLIBCFileSetSection, which replaces every
// section of that name. Unlike the other setters, a null format is refused. A read that finds no
// pairs sets ERR_NO_SECTION, and nothing is written. Returns 0 on success, else -1.
int QLIBCFileSetSectionValue(const char *szFile, const char *szSection, const char *szKey, const char *szValue,
                             const char *szFormat)
{
    QLIB_FILE_REQUIRE(szFile, "((void *)0) != szFile", -1);
    QLIB_FILE_REQUIRE(szSection, "((void *)0) != szSection", -1);
    QLIB_FILE_REQUIRE(szKey, "((void *)0) != szKey", -1);
    QLIB_FILE_REQUIRE(szValue, "((void *)0) != szValue", -1);
    QLIB_FILE_REQUIRE(szFormat, "NULL != szFormat", -1);
    if (qlibfile::RequireOneLine(szKey, "the key") != 0 || qlibfile::RequireOneLine(szValue, "the value") != 0) {
        return -1;
    }

    qlibfile::SzHash section(QLIBCSzHashAlloc(1024));
    if (!section.p) {
        return -1;
    }
    int nPairs = QLIBCFileGetSection(szFile, szSection, &section.p);
    if (nPairs <= 0) {
        if (nPairs == 0) {
            QLIB_ERR_SET(ERR_NO_SECTION);
        }
        return -1;
    }
    if (QLIBCSzHashSetValue(&section.p, szKey, szValue) < 0) {
        return -1;
    }
    return QLIBCFileSetSection(szFile, szSection, nullptr, section.p, szFormat) > 0 ? 0 : -1;
}
