// Unloads the loader of encoded PHP scripts from the web server: its line
// in the extension list is commented out.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_service.h"

int UpdateForceDisableZendGuardLoader()
{
    int ret = 0;
    if (QORVServicePHPExtension("ZendGuardLoader.so", 0) < 0) {
        QLIB_LOGERR("Failed to disable php extension [ZendGuardLoader.so], qorverr=[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    if (ret == 0) {
        QLIB_LOGERR("Disable php extension [ZendGuardLoader.so]");
    }
    return ret;
}
