// Reads the configured code page of "/etc/qorvinfo.conf" ("codepage", or
// "codepage_mediaservice" for the media service) as a converter index.
// Takes no lock.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_utf8.h"

int QLIBCConfCodePageGet(int kind, int *pnIndex)
{
    if (!pnIndex) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szKey = kind == QLIB_CP_KIND_MEDIA ? "codepage_mediaservice" : "codepage";
    char szLang[8] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szLang, sizeof(szLang), 0) <= 0) {
        return -1;
    }
    int index = QLIBCUnicodeCodepageValueParse(kind, szLang);
    if (index < 0) {
        return -1;
    }
    *pnIndex = index;
    return 0;
}
