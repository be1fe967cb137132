// Releases the texts of the sender's settings and clears them; the record
// itself is the caller's.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "qorv_sms.h"

void QORVSmsSettingFree(QORVSMSSETTING *pstSmsSetting)
{
    if (!pstSmsSetting) {
        return;
    }
    QORVSMSSETTING &s = *pstSmsSetting;
    if (s.szPassword) {
        explicit_bzero(s.szPassword, strlen(s.szPassword));
    }
    for (char **psz : {&s.szProvider, &s.szUrlTemplate, &s.szSepChar, &s.szUser, &s.szPassword, &s.szPhone1,
                       &s.szPhone2, &s.szTemplateDir}) {
        free(*psz);
        *psz = nullptr;
    }
}
