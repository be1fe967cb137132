// Sets the variables the "net/ifname_change" hooks see: the interface
// names that go away, those that take their place, and the result.
#include "qorv_net_int.h"
#include "qorv_plugin.h"

int QORVNetPluginArgSet(PLUGIN_COMMON_DATA *pPlugin, const char *const *rgszOrigin, int nOrigin,
                        const char *const *rgszNew, int nNew, int nResult)
{
    if (!pPlugin || !rgszOrigin || !rgszNew) {
        return -1;
    }
    if (QORVPluginSetArgList(pPlugin, "ORIGIN_IFNAME", rgszOrigin, nOrigin) != 0 ||
        QORVPluginSetArgList(pPlugin, "IFNAME", rgszNew, nNew) != 0 ||
        QORVPluginSetArgInt(pPlugin, "RESULT", nResult) != 0) {
        return -1;
    }
    return 0;
}
