// Releases a change's plug-in handle; the handle itself is the caller's.
#include <cstring>

#include "qlib_err.h"
#include "qorv_plugin.h"
#include "qorv_plugin_int.h"

int QORVPluginExit(PLUGIN_COMMON_DATA *pstPluginCommonData)
{
    PluginIErrKeeper keeper;
    if (!pstPluginCommonData) {
        QLIB_LOG_INVALID_ARG("((void *)0) != pstPluginCommonData", 0);
        return -1;
    }
    QLIBCSzListFree(pstPluginCommonData->pslPlugin);
    QLIBCSzHashFree(pstPluginCommonData->pshArg);
    memset(pstPluginCommonData, 0, sizeof(*pstPluginCommonData));
    return 0;
}
