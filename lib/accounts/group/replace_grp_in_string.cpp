// Renames a group in a share's user list: its first "@<old>" item.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_group.h"

int ReplaceGrpInString(const char *szList, char **pszOut, const char *szOldGrp, const char *szNewGrp)
{
    if (!szList || !pszOut || *pszOut || !szOldGrp || !szNewGrp) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Whole items only: "@old," in the list with a "," after its last item.
    std::string copy = std::string(szList) + ",";
    std::string search = std::string("@") + szOldGrp + ",";
    size_t pos = szList[0] ? copy.find(search) : std::string::npos;
    // An item at the start or after a ",": "@old" inside "x@old" is not it.
    while (pos != std::string::npos && pos > 0 && copy[pos - 1] != ',') {
        pos = copy.find(search, pos + 1);
    }
    if (pos == std::string::npos) {
        *pszOut = const_cast<char *>(szList);
        return 0;
    }
    copy.replace(pos, search.size(), std::string("@") + szNewGrp + ",");
    copy.pop_back();
    char *szOut = strdup(copy.c_str());
    if (!szOut) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    *pszOut = szOut;
    return 1;
}
