// Points a mail at another template folder than the language templates.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_mail.h"

int QORVMailTemplateDirSet(QORVMAILSETTING *pstMailSetting, const char *szDir)
{
    if (!pstMailSetting || !szDir) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char *szCopy = strdup(szDir);
    if (!szCopy) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    free(pstMailSetting->szTemplateDir);
    pstMailSetting->szTemplateDir = szCopy;
    return 0;
}
