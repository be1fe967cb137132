// Fills the SMTP library's message record from the mail settings: the
// server and login, the sender and the recipient list. Every text is a
// heap copy, as the library's free function releases them.
#include <syslog.h>

#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_mail.h"
#include "qorv_mail_int.h"

namespace
{

// A heap copy into *psz; false (0x0200) when memory runs out.
bool Copy(const char *sz, char **psz)
{
    *psz = strdup(sz);
    if (!*psz) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return false;
    }
    return true;
}

// Returns a zero-filled node. With a null address it still returns the node, with no address
// copied. It gives null only when calloc or the copy fails; in that case the node is freed first.
QORVSMTPADDR *NewNode(const char *szAddr)
{
    auto *pNode = static_cast<QORVSMTPADDR *>(calloc(1, sizeof(QORVSMTPADDR)));
    if (pNode && szAddr && !Copy(szAddr, &pNode->szAddr)) {
        free(pNode);
        return nullptr;
    }
    return pNode;
}

} // namespace

// Copies the texts into pstSMTP field by field. On a -1 after the first copy, whatever was already
// copied stays in pstSMTP, so the caller must release the record on either result.
int QORVMailFillSMTPStruct(QORVSMTP *pstSMTP, const QORVMAILSETTING *pstMailSetting, const char *szFromName,
                           const char *szTo)
{
    if (!pstSMTP || !pstMailSetting || !szFromName) {
        syslog(LOG_ERR, "%s (%d) Bad parameter.", __func__, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const QORVMAILSETTING &s = *pstMailSetting;
    if (MailIEmpty(s.szSMTPServer)) {
        syslog(LOG_ERR, "%s (%d) SMTP server can't be empty.", __func__, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!Copy(s.szSMTPServer, &pstSMTP->szServer)) {
        return -1;
    }
    pstSMTP->iPort = s.iPort;
    pstSMTP->iAuth = s.iAuth;
    // The user and password are copied only when authentication is on and the setting has them;
    // otherwise those fields keep what pstSMTP held.
    if (s.iAuth && s.szUser && !Copy(s.szUser, &pstSMTP->szUser)) {
        return -1;
    }
    if (s.iAuth && s.szPassword && !Copy(s.szPassword, &pstSMTP->szPassword)) {
        return -1;
    }
    pstSMTP->iTLS = s.iUseSSL;

    // The sender is mail 1, else the caller's recipient, else no address. For example, an empty
    // szMail1 with szTo "a@b" gives the sender "a@b". A null address still yields a node, so only
    // a failed allocation fails here.
    const char *szFrom = !MailIEmpty(s.szMail1) ? s.szMail1 : !MailIEmpty(szTo) ? szTo : nullptr;
    pstSMTP->pFrom = NewNode(szFrom);
    if (!pstSMTP->pFrom || !Copy(szFromName, &pstSMTP->pFrom->szName)) {
        syslog(LOG_ERR, "%s (%d) Failed to malloc pFrom.", __func__, __LINE__);
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }

    // When neither szTo nor mail 1 is set, pTo is left as it was. The caller's recipient wins;
    // without it, mail 1 is used and mail 2 is put in front. For example, mail 1 "x" and mail 2
    // "y" give the list y then x. With szTo given, mail 2 is never added.
    if (!MailIEmpty(szTo) || !MailIEmpty(s.szMail1)) {
        pstSMTP->pTo = NewNode(!MailIEmpty(szTo) ? szTo : s.szMail1);
        if (!pstSMTP->pTo) {
            syslog(LOG_ERR, "%s (%d) Failed to malloc pTo.", __func__, __LINE__);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (MailIEmpty(szTo) && !MailIEmpty(s.szMail2)) {
            QORVSMTPADDR *pSecond = NewNode(s.szMail2);
            if (!pSecond) {
                syslog(LOG_ERR, "%s (%d) Failed to calloc().", __func__, __LINE__);
                QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
                return -1;
            }
            pSecond->pNext = pstSMTP->pTo;
            pstSMTP->pTo = pSecond;
        }
    }
    return 0;
}
