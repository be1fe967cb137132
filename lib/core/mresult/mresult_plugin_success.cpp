// Tells whether the plug-in runs around the operation succeeded.
#include "qlib_mresult_check.h"

int QLIBCMResultPluginSuccess(PQLIBMRESULT pMResult)
{
    QLIB_MRESULT_REQUIRE(pMResult, 0);
    return pMResult->pluginError != 1 ? 1 : 0;
}
