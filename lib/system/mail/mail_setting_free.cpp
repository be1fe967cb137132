// Releases the texts of a mail settings record; the password is wiped
// before its memory goes back.
#include <cstdlib>
#include <cstring>

#include "qorv_mail.h"

void QORVMailSettingFree(QORVMAILSETTING *pstMailSetting)
{
    if (!pstMailSetting) {
        return;
    }
    if (pstMailSetting->szPassword) {
        explicit_bzero(pstMailSetting->szPassword, strlen(pstMailSetting->szPassword));
    }
    char **rgpsz[] = {&pstMailSetting->szSMTPServer, &pstMailSetting->szUser,  &pstMailSetting->szPassword,
                      &pstMailSetting->szMail1,      &pstMailSetting->szMail2, &pstMailSetting->szSubjectPrefix,
                      &pstMailSetting->szTemplateDir};
    for (char **psz : rgpsz) {
        free(*psz);
        *psz = nullptr;
    }
}
