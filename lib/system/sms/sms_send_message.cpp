// Sends the SMS of an event tag to phone 1 and, when set, phone 2: the text
// comes from the template's section, the URL from the provider's template
// with the account, the text and the number percent-encoded into it, and
// the URL reaches the download tool on its standard input, so the account
// password never shows in a process's command line.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_notify.h"
#include "qorv_sms.h"
#include "qorv_sms_int.h"

namespace
{

struct Setting {
    QORVSMSSETTING s = {};
    ~Setting() { QORVSmsSettingFree(&s); }
};

// A copy of the caller's settings, so the caller's record stays as it is.
bool CopySetting(const QORVSMSSETTING &from, QORVSMSSETTING *pTo)
{
    *pTo = from;
    char **rgpsz[] = {&pTo->szProvider, &pTo->szUrlTemplate, &pTo->szSepChar, &pTo->szUser,
                      &pTo->szPassword, &pTo->szPhone1,      &pTo->szPhone2,  &pTo->szTemplateDir};
    bool ok = true;
    for (char **psz : rgpsz) {
        if (*psz) {
            *psz = SmsIStrDup(*psz);
            ok = ok && *psz;
        }
    }
    return ok;
}

// The number with its prefix, the whole of it percent-encoded (its '+'
// becomes "%2B").
std::string PhoneField(const char *szPhone, int iPrefixMode, const char *szPrefixKey)
{
    bool blPlus;
    if (iPrefixMode == QORV_SMS_PREFIX_NONE) {
        blPlus = false;
    } else if (iPrefixMode == QORV_SMS_PREFIX_PLUS) {
        blPlus = true;
    } else {
        std::string prefix;
        blPlus = !(SmsIInfoGet(szPrefixKey, 256, &prefix) > 0 && prefix.empty());
    }
    std::string number = blPlus ? "+" : "";
    number.append(szPhone);
    if (number.size() > QORV_SMS_PHONE_SIZE - 1) {
        number.resize(QORV_SMS_PHONE_SIZE - 1);
    }
    return SmsIUrlEncode(number);
}

// Fetches the URL and discards the document.
void Fetch(const std::string &url, const std::string &logUrl, const char *szWhich)
{
    char *rgszArgv[] = {const_cast<char *>(QORV_SMS_WGET),
                        const_cast<char *>("-q"),
                        const_cast<char *>("-O"),
                        const_cast<char *>("-"),
                        const_cast<char *>("-i"),
                        const_cast<char *>("-"),
                        nullptr};
    std::string input = url + "\n";
    (void)QLIBCProcExecPipe(QORV_SMS_WGET, rgszArgv, input.data(), input.size(), nullptr, 0);
    QLIB_LOG(LOG_DEBUG, "%s phone cmd: %s -q -O - -i - <<< %s", szWhich, QORV_SMS_WGET, logUrl.c_str());
}

} // namespace

void QORVSmsSendMessage(const char *szTag, PQLIBSZHASH *ppshMacros, const QORVSMSSETTING *pstSmsSetting, int iSource,
                        int iPrefixMode)
{
    Setting setting;
    if (pstSmsSetting) {
        if (!CopySetting(*pstSmsSetting, &setting.s)) {
            QLIB_LOGERR("errno=%d/%m, calloc failed", errno);
            return;
        }
    } else if (QORVSmsGet(&setting.s) != 0) {
        QLIB_LOGERR("Failed to get SMS setting.");
        return;
    }
    const QORVSMSSETTING &s = setting.s;

    if (QORVSmsIntervalCheck(s.iIntervalOn, s.iInterval, iSource) != 0) {
        QLIB_LOGERR("Failed to check interval.");
        return;
    }
    std::string lang;
    if (SmsIInfoGet("maillang", 8, &lang) <= 0) {
        QLIB_LOGERR("Failed to get maillang, use enu instead.");
        lang = "enu";
    }
    char szText[QORV_SMS_TEXT_SIZE] = {};
    if (QORVSmsReadByTagAndConvert(lang.c_str(), szTag, s.szSepChar, szText, sizeof(szText), ppshMacros,
                                   s.szTemplateDir) != 0) {
        QLIB_LOGERR("Failed to get SMS message content.");
        return;
    }

    std::string url = std::string(s.szUrlTemplate).substr(0, QORV_SMS_URL_SIZE - 1);
    std::string logUrl = url;
    std::string text = SmsIUrlEncodeKeeping(szText, s.szSepChar);
    if (!SmsIReplaceField(&url, "@@USER@@", SmsIUrlEncode(s.szUser)) ||
        !SmsIReplaceField(&url, "@@PASS@@", SmsIUrlEncode(s.szPassword)) || !SmsIReplaceField(&url, "@@TEXT@@", text) ||
        !SmsIReplaceField(&logUrl, "@@USER@@", "") || !SmsIReplaceField(&logUrl, "@@PASS@@", "") ||
        !SmsIReplaceField(&logUrl, "@@TEXT@@", text) || url.size() > QORV_SMS_URL_SIZE - 1) {
        QLIB_LOGERR("Failed to replace URL template.");
        explicit_bzero(url.data(), url.size());
        return;
    }

    bool blPhone2 = s.szPhone2 && s.szPhone2[0] != '\0';
    std::string url2 = url, logUrl2 = logUrl;
    std::string phone1 = PhoneField(s.szPhone1, iPrefixMode, "sms_phone1_prefix");
    if (!SmsIReplaceField(&url, "@@PHONE@@", phone1) || !SmsIReplaceField(&logUrl, "@@PHONE@@", phone1)) {
        QLIB_LOGERR("Failed to replace URL template.");
        explicit_bzero(url.data(), url.size());
        return;
    }
    Fetch(url, logUrl, "1st");
    explicit_bzero(url.data(), url.size());
    if (blPhone2) {
        std::string phone2 = PhoneField(s.szPhone2, iPrefixMode, "sms_phone2_prefix");
        if (!SmsIReplaceField(&url2, "@@PHONE@@", phone2) || !SmsIReplaceField(&logUrl2, "@@PHONE@@", phone2)) {
            QLIB_LOGERR("Failed to replace URL template.");
        } else {
            Fetch(url2, logUrl2, "2nd");
        }
    }
    explicit_bzero(url2.data(), url2.size());
}
