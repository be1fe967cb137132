// Prepares a change's plug-in handle: the hooks of the event that speak the
// module's version, looked up afresh at every change, and an empty set of
// variables. A failure leaves the handle cleared, so the change goes on
// without hooks.
#include <cstring>
#include <initializer_list>
#include <string>

#include "qlib_err.h"
#include "qorv_plugin.h"
#include "qorv_plugin_int.h"

namespace
{

int ScanFolders(const char *szEvent, PLUGIN_COMMON_DATA *pst, int nMajor, int nMinor)
{
    for (const char *szPrefix : {"/usr/libexec/", "/usr/local/libexec/"}) {
        std::string dir = std::string(szPrefix) + szEvent;
        if (PluginIFileEnum(&pst->pslPlugin, dir.c_str(), nMajor, nMinor) < 0) {
            return -1;
        }
    }
    return 0;
}

void Clear(PLUGIN_COMMON_DATA *pst)
{
    QLIBCSzListFree(pst->pslPlugin);
    QLIBCSzHashFree(pst->pshArg);
    memset(pst, 0, sizeof(*pst));
}

} // namespace

int QORVPluginInit(const char *szModule, const char *szEvent, PLUGIN_COMMON_DATA *pstPluginCommonData)
{
    PluginIErrKeeper keeper;
    if (pstPluginCommonData) {
        memset(pstPluginCommonData, 0, sizeof(*pstPluginCommonData));
    }
    int nMajor = 0, nMinor = 0;
    bool ok = false;
    if (!pstPluginCommonData || !szModule || !szEvent) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
    } else if (!(pstPluginCommonData->pslPlugin = QLIBCSzListAlloc(1024)) ||
               !(pstPluginCommonData->pshArg = QLIBCSzHashAlloc(1024))) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
    } else if (!PluginIModuleVersion(szModule, &nMajor, &nMinor)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
    } else {
        ok = ScanFolders(szEvent, pstPluginCommonData, nMajor, nMinor) == 0;
    }
    if (!ok) {
        QLIB_LOGERR("Plugin init Failed (module %s envent %s) [0x%04X %s:%d]", szModule ? szModule : "(null)",
                    szEvent ? szEvent : "(null)", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        if (pstPluginCommonData) {
            Clear(pstPluginCommonData);
        }
        return -1;
    }
    pstPluginCommonData->blInit = 1;
    return 0;
}
