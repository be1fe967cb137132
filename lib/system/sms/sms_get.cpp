// Fills the sender's settings from the SMS configuration and the section
// of the provider it names.
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

namespace
{

// Country code and number, at most 63 bytes.
char *Phone(const char *szCode, const char *szNum)
{
    // szCode "86" and szNum "12345" give "8612345"; a longer join is cut to QORV_SMS_PHONE_SIZE -
    // 1 bytes.
    std::string phone = std::string(szCode) + szNum;
    if (phone.size() > QORV_SMS_PHONE_SIZE - 1) {
        phone.resize(QORV_SMS_PHONE_SIZE - 1);
    }
    return SmsIStrDup(phone.c_str());
}

} // namespace

int QORVSmsGet(QORVSMSSETTING *pstSmsSetting)
{
    if (!pstSmsSetting) {
        QLIB_LOGERR("Bad parameter.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The record is zeroed first, so that QORVSmsSettingFree on a failure frees only what this
    // call allocated, and szTemplateDir starts null.
    memset(pstSmsSetting, 0, sizeof(*pstSmsSetting));
    std::unique_ptr<QORVSMSCONF, void (*)(QORVSMSCONF *)> conf(QORVSmsConfGet(), QORVSmsConfFree);
    std::unique_ptr<QORVSMSPROVIDER, void (*)(QORVSMSPROVIDER *)> provider(
        conf ? QORVSmsProviderGet(conf->szServer) : nullptr, QORVSmsProviderFree);
    if (!conf || !provider) {
        QLIB_LOGERR("QORVSmsConfGet() failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    QORVSMSSETTING &s = *pstSmsSetting;
    s.szProvider = SmsIStrDup(conf->szServer);
    s.szUrlTemplate = SmsIStrDup(provider->szTemplate);
    s.szSepChar = SmsIStrDup(provider->szSepChar);
    s.szUser = SmsIStrDup(conf->szUser);
    s.szPassword = SmsIStrDup(conf->szPassword);
    s.szPhone1 = Phone(conf->szPhone1Code, conf->szPhone1Num);
    s.szPhone2 = Phone(conf->szPhone2Code, conf->szPhone2Num);
    s.iPort = provider->iPort;
    s.iNeedSSL = provider->iNeedSSL;
    s.iInterval = conf->iInterval;
    // Any positive interval turns the rate limit on; 0 or a negative value turns it off.
    s.iIntervalOn = conf->iInterval > 0;
    // If any copy failed, every text copied so far is freed and nulled, which leaves the record
    // empty for the caller.
    if (!s.szProvider || !s.szUrlTemplate || !s.szSepChar || !s.szUser || !s.szPassword || !s.szPhone1 || !s.szPhone2) {
        QORVSmsSettingFree(pstSmsSetting);
        return -1;
    }
    return 0;
}
