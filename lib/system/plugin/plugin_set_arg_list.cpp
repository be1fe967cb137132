// Sets a list variable of a change: "<name>_NUM" and "<name>_<n>", n
// counted from 1. A null entry keeps its number, so the hooks can tell
// which item it was.
#include <string>

#include "qlib_err.h"
#include "qorv_plugin.h"
#include "qorv_plugin_int.h"

int QORVPluginSetArgList(PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szName, const char *const *rgszValues,
                         int nCount)
{
    PluginIErrKeeper keeper;
    if (!pstPluginCommonData || !pstPluginCommonData->pshArg || !szName || !*szName || nCount < 0 ||
        (!rgszValues && nCount > 0)) {
        QLIB_LOG_INVALID_ARG("handle, name and list", nCount);
        return -1;
    }
    std::string name = szName;
    if (QORVPluginSetArgInt(pstPluginCommonData, (name + "_NUM").c_str(), nCount) < 0) {
        return -1;
    }
    for (int i = 0; i < nCount; ++i) {
        if (!rgszValues[i]) {
            continue;
        }
        std::string item = name + "_" + std::to_string(i + 1);
        if (QORVPluginSetArg(pstPluginCommonData, item.c_str(), rgszValues[i]) < 0) {
            return -1;
        }
    }
    return 0;
}
