// The variables the "group_set" hooks see, and their run.
#include "qlib_err.h"
#include "qorv_group.h"
#include "qorv_plugin.h"

// Sets RESULT, ORIGIN_GROUP_NAME (empty when creating) and GROUP_NAME, then runs the hooks for
// nAction. Returns -1 on a bad argument or a failed set, and otherwise whatever QORVPluginAction
// returns.
int GroupSetPluginArgSet(int nAction, PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szOldName,
                         const char *szGrpName, int nResult)
{
    // The text of the first failed check is what gets logged.
    const char *szFailed = !pstPluginCommonData ? "((void *)0) != pstPluginCommonData"
                           : !szGrpName         ? "NULL != szGrpName"
                                                : nullptr;
    if (szFailed) {
        QLIB_LOG_INVALID_ARG(szFailed, 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (QORVPluginSetArgInt(pstPluginCommonData, "RESULT", nResult) != 0 ||
        QORVPluginSetArg(pstPluginCommonData, "ORIGIN_GROUP_NAME", szOldName ? szOldName : "") != 0 ||
        QORVPluginSetArg(pstPluginCommonData, "GROUP_NAME", szGrpName) != 0) {
        return -1;
    }
    return QORVPluginAction(nAction, pstPluginCommonData);
}
