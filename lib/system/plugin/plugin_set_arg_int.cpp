// Sets one numeric variable of a change, as the hooks read it: "%d".
#include <string>

#include "qorv_plugin.h"

int QORVPluginSetArgInt(PLUGIN_COMMON_DATA *pstPluginCommonData, const char *szName, int nValue)
{
    return QORVPluginSetArg(pstPluginCommonData, szName, std::to_string(nValue).c_str());
}
