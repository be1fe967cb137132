// Turns one code-page key from the Windows code-page number of older
// releases into the language code the file services now take. A value that
// is already a language code stays: the key meets its own output again on
// the next start after an update, and "jpn" must not become "enu".
#include <cstdlib>

#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"

namespace
{

struct CodePageMap {
    long number;
    const char *szLang;
};

constexpr CodePageMap kCodePages[] = {
    {852, "plk"}, {866, "rus"}, {932, "jpn"}, {936, "chs"}, {949, "krn"}, {950, "cht"}, {1254, "trk"},
};

const char *LanguageOf(const char *szNumber)
{
    long number = strtol(szNumber, nullptr, 10);
    for (const CodePageMap &row : kCodePages) {
        if (row.number == number) {
            return row.szLang;
        }
    }
    return "enu";
}

} // namespace

void UpgradeCodePageByKey(const char *szKey)
{
    char szValue[8] = "";
    const char *szNumber = szValue;
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szValue, sizeof(szValue), 0) <= 0) {
        szNumber = "850";
    } else if (QLIBCUnicodeCodepageValueParse(QLIB_CP_KIND_WINDOWS, szValue) >= 0) {
        QLIB_LOGERR("%s", "UpgradeCodePageByKey");
        return;
    }
    const char *szLang = LanguageOf(szNumber);
    if (QLIBCINFOSetKeyValue(szKey, szLang) != 0) {
        QLIB_LOGERR("Failed to set key [%s] to value [%s]", szKey, szLang);
    }
    QLIB_LOGERR("%s", "UpgradeCodePageByKey");
}
