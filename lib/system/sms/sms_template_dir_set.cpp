// Points the sender's settings at another template folder (the custom
// one, when the event has its own text there).
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

int QORVSmsTemplateDirSet(QORVSMSSETTING *pstSmsSetting, const char *szDir)
{
    if (!pstSmsSetting || !szDir) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szCopy = SmsIStrDup(szDir);
    if (!szCopy) {
        return -1;
    }
    free(pstSmsSetting->szTemplateDir);
    pstSmsSetting->szTemplateDir = szCopy;
    return 0;
}
