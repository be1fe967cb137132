// Loads PHP's multibyte string extension in the web server: its line in
// the extension list becomes a live one.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_service.h"

int UpdateForceEnableMbstring()
{
    int ret = 0;
    if (QORVServicePHPExtension("mbstring.so", 1) == -1) {
        QLIB_LOGERR("Failed to enable php extension [mbstring.so], qorverr=[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("%s, err=%d", "UpdateForceEnableMbstring", ret);
    return ret;
}
