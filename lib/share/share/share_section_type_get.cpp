// Tells the list sections of the share configuration ("global", "home",
// "printers"), which are kept line by line, from the share sections.
#include <cstring>
#include <initializer_list>
#include <string>

#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareSectionTypeGet(const char *szName)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // A list-section name has 8 characters at most, each of at most 4
    // bytes before upper-casing; anything longer is a share.
    std::string upper;
    if (strlen(szName) > 32 || !share::UpperName(szName, &upper, 64)) {
        return QORV_SHARE_SECTION_SHARE;
    }
    for (const char *szList : {"GLOBAL", "HOME", "PRINTERS"}) {
        if (upper == szList) {
            return QORV_SHARE_SECTION_LIST;
        }
    }
    return QORV_SHARE_SECTION_SHARE;
}
