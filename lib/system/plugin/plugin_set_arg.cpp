// Sets one variable of a change for the hooks to find in their environment.
#include "qlib_err.h"
#include "qorv_plugin.h"
#include "qorv_plugin_int.h"

int QORVPluginSetArg(PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szName, const char *szValue)
{
    PluginIErrKeeper keeper;
    if (!pstPluginCommonData || !pstPluginCommonData->pshArg || !szName || !*szName || !szValue) {
        QLIB_LOG_INVALID_ARG("handle, name and value", 0);
        return -1;
    }
    if (QLIBCSzHashSetValue(&pstPluginCommonData->pshArg, szName, szValue) < 0) {
        QLIB_LOGERR("Failed to set plugin argument %s [0x%04X %s:%d]", szName, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
