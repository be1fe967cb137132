// What the mail family shares: the release of a message record the library
// never saw, and the test of a setting left empty.
#include "qorv_mail_int.h"

#include <cstdlib>
#include <cstring>

bool MailIEmpty(const char *sz)
{
    return !sz || !*sz;
}

void MailISmtpRelease(QORVSMTP *pstSMTP)
{
    if (!pstSMTP) {
        return;
    }
    for (QORVSMTPADDR *p = pstSMTP->pTo; p;) {
        QORVSMTPADDR *pNext = p->pNext;
        free(p->szName);
        free(p->szAddr);
        free(p);
        p = pNext;
    }
    if (pstSMTP->pFrom) {
        free(pstSMTP->pFrom->szName);
        free(pstSMTP->pFrom->szAddr);
        free(pstSMTP->pFrom);
    }
    if (pstSMTP->szPassword) {
        explicit_bzero(pstSMTP->szPassword, strlen(pstSMTP->szPassword));
    }
    free(pstSMTP->szServer);
    free(pstSMTP->szUser);
    free(pstSMTP->szPassword);
    free(pstSMTP->szSubject);
    free(pstSMTP->szBody);
    free(pstSMTP->szExtraHeaders);
    memset(pstSMTP, 0, sizeof(*pstSMTP));
}
