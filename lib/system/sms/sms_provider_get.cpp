// Reads a provider's section of the SMS configuration: its URL template
// and the text that stands for a blank in messages.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

QORVSMSPROVIDER *QORVSmsProviderGet(const char *szProvider)
{
    if (!szProvider) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    // Early returns release the pairs, and the record with any texts already copied, through their
    // owners.
    SzHashOwner pairs(QLIBCSzHashAlloc(512));
    std::unique_ptr<QORVSMSPROVIDER, void (*)(QORVSMSPROVIDER *)> provider(
        static_cast<QORVSMSPROVIDER *>(calloc(1, sizeof(QORVSMSPROVIDER))), QORVSmsProviderFree);
    if (!pairs.p || !provider) {
        QLIB_LOGERR("Out of memory!!");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The section named by the provider is read from the same SMS configuration file as the
    // settings.
    if (SmsIReadSection(szProvider, &pairs.p, true) != 0) {
        return nullptr;
    }
    const char *szPort = QLIBCSzHashGetValue(pairs.p, "port");
    if (!szPort) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Fail to get key [%s] from %s", "port", QORV_SMS_CONF_FILE);
        return nullptr;
    }
    // atoi gives 0 for a port that is not a number, and the value's range is not checked here.
    provider->iPort = atoi(szPort);
    if (SmsIKeyCopy(pairs.p, "url", &provider->szUrl) != 0 ||
        SmsIKeyCopy(pairs.p, "template", &provider->szTemplate) != 0 ||
        SmsIKeyCopy(pairs.p, "sepchar", &provider->szSepChar) != 0) {
        return nullptr;
    }
    const char *szNeedSsl = QLIBCSzHashGetValue(pairs.p, "needssl");
    if (!szNeedSsl) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Fail to get key [%s] from %s", "needssl", QORV_SMS_CONF_FILE);
        return nullptr;
    }
    // Only the exact text "yes" asks for SSL.
    provider->iNeedSSL = strcmp(szNeedSsl, "yes") == 0;
    // The name is copied last; if that copy fails, the whole record is freed and null is returned
    // with ERR_OUT_OF_MEMORY set by SmsIStrDup.
    provider->szName = SmsIStrDup(szProvider);
    return provider->szName ? provider.release() : nullptr;
}
