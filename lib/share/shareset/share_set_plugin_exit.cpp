// Releases the "share_set" hook handle's old record and hook data.
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_shareset.h"

int ShareSetPluginExit(SHARESETPLUGIN *pPlugin)
{
    if (!pPlugin) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    QORVShareFree(pPlugin->pOld);
    pPlugin->pOld = nullptr;
    if (QORVPluginExit(&pPlugin->common) != 0) {
        QLIB_LOGERR("Fail to do plugin exit[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
