// What the mail family shares: settings reads, character-boundary cuts and
// the release of a message record the library never saw.
#include "qorv_mail_int.h"

#include <cstdlib>
#include <cstring>

#include "qlib_file.h"
#include "qorv_net.h"

int MailIInfoValue(const char *szFile, const char *szKey, size_t cbMax, std::string *pValue)
{
    char szBuf[4096] = "";
    int ret = QLIBCFileGetKeyValue(szFile, szKey, szBuf, sizeof(szBuf), 0);
    pValue->clear();
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        return 0;
    }
    std::string_view value = szBuf;
    pValue->assign(value.substr(0, MailIUtf8Fit(value, cbMax)));
    explicit_bzero(szBuf, sizeof(szBuf));
    return 1;
}

size_t MailIUtf8Fit(std::string_view text, size_t cbMax)
{
    if (text.size() <= cbMax) {
        return text.size();
    }
    size_t cb = cbMax;
    while (cb > 0 && (static_cast<unsigned char>(text[cb]) & 0xC0) == 0x80) {
        --cb;
    }
    return cb;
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

std::string MailIShortHostName()
{
    char szHost[256] = "";
    if (QORVLnxGetHostname(szHost) < 0) {
        return "";
    }
    std::string host = szHost;
    return host.substr(0, host.find_first_of(" .\t"));
}
