// Notes that a plug-in run around the operation failed.
#include "qlib_mresult_check.h"

int QLIBCMResultSetPluginError(PQLIBMRESULT pMResult)
{
    QLIB_MRESULT_REQUIRE(pMResult, -1);
    pMResult->pluginError = 1;
    return 0;
}
