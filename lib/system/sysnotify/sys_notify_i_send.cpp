// The notification dispatcher: reads the mail and SMS settings and the
// notice language, composes the message from the templates, then sends the
// desktop notice and whatever of mail, SMS and push is set up and allowed
// by the filter. Only a message that cannot be composed fails the call;
// each channel's own failures are left to its logging. SMS settings that
// cannot be read leave only SMS out.
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_mail.h"
#include "qorv_net.h"
#include "qorv_notify.h"
#include "qorv_push.h"
#include "qorv_sms.h"
#include "qorv_sysnotify.h"

namespace
{

struct MailSetting {
    QORVMAILSETTING s = {};
    ~MailSetting() { QORVMailSettingFree(&s); }
};
struct SmsSetting {
    QORVSMSSETTING s = {};
    ~SmsSetting() { QORVSmsSettingFree(&s); }
};
bool IsYes(const char *szKey)
{
    char szValue[16] = {};
    return QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szValue, sizeof(szValue), 0) > 0 && strcmp(szValue, "yes") == 0;
}

bool NotEmpty(const char *sz)
{
    return sz && sz[0] != '\0';
}

// The language of the notice: "def", an absent key or an unreadable file
// mean English; a language longer than 7 characters is no language code.
std::string NoticeLanguage()
{
    std::vector<char> lang(256, '\0');
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "language", lang.data(), static_cast<int>(lang.size()), 0);
    std::string language = lang.data();
    if (ret <= 0) {
        QLIB_LOGERR("Failed to get maillang, use enu instead. qorverr=[0x%04X]", QLIBCErrGet());
        language = "enu";
    } else if (language == "def") {
        language = "enu";
    } else if (language.size() > 7) {
        language.resize(7);
    }
    return language;
}

// The push channels that are on and that the filter lets the tag through
// to, as the push service lists them ("mobile,msn,skype").
std::string PushTargets(const char *szTag, const char *szFilterFile)
{
    std::string targets;
    if (IsYes("pushservice_mobile_enabled") && QORVSysNotifyFilterMatch(szTag, "mobile", szFilterFile)) {
        targets += "mobile";
    }
    if (IsYes("pushservice_msn_enabled") && QORVSysNotifyFilterMatch(szTag, "msn", szFilterFile)) {
        targets += ",msn";
    }
    if (IsYes("pushservice_skype_enabled") && QORVSysNotifyFilterMatch(szTag, "skype", szFilterFile)) {
        targets += ",skype";
    }
    return targets;
}

// Pushes the notice with the caller's macros, or with the host name alone
// when the caller gave none. 0, or -1 when the host name or its macro
// could not be had.
int SendPush(const char *szTag, const char *szPushTemplate, const std::string &targets, PQLIBSZHASH *ppshMacros,
             int bBlock)
{
    if (ppshMacros && *ppshMacros) {
        QORVPushserviceSendNotificationForToken("system", szTag, szPushTemplate, targets.c_str(), ppshMacros, nullptr,
                                                bBlock);
        return 0;
    }
    char szHost[256] = {};
    if (QORVLnxGetHostname(szHost) < 0) {
        QLIB_LOGERR("QORVLnxGetHostname failed.(%X)", QLIBCErrGet());
        return -1;
    }
    SzHashOwner macros{QLIBCSzHashAlloc(512)};
    if (!macros.p || QLIBCSzHashSetValue(&macros.p, "%HOSTNAME%", szHost) < 0) {
        QLIB_LOGERR("QLIBCSzHashAlloc failed.(%X)", QLIBCErrGet());
        return -1;
    }
    QORVPushserviceSendNotificationForToken("system", szTag, szPushTemplate, targets.c_str(), &macros.p, nullptr,
                                            bBlock);
    return 0;
}

} // namespace

int SysNotifyISend(const char *szTag, const char *szTemplateDir, const char *szFilterFile, PQLIBSZHASH *ppshMacros,
                   int bBlock, int iPrefixMode)
{
    if (!szTag || !szFilterFile) {
        QLIB_LOGERR("Wrong parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    MailSetting mail;
    if (QORVMailGet(&mail.s) != 0) {
        QLIB_LOGERR("QORVMailGet failed");
        return -1;
    }
    SmsSetting sms;
    bool blSmsReadable = QORVSmsGet(&sms.s) == 0;
    if (!blSmsReadable) {
        QLIB_LOGERR("QORVSmsGet failed");
    }

    std::string language = NoticeLanguage();

    std::string templateFile;
    if (szTemplateDir) {
        templateFile = strcmp(szTemplateDir, QORV_NOTIFY_CUSTOM_DIR) == 0
                           ? std::string(QORV_NOTIFY_CUSTOM_FILE)
                           : std::string(szTemplateDir) + "/" + language + "/mails";
        char szSubject[4096], szBody[4096];
        if (QORVSysNotifyGetNotificationContent(templateFile.c_str(), szTag, szSubject, sizeof(szSubject), szBody,
                                                sizeof(szBody)) != 0) {
            QLIB_LOGERR("Failed to get customized mail content.");
            return -1;
        }
        if (QORVMailTemplateDirSet(&mail.s, szTemplateDir) != 0 ||
            (blSmsReadable && QORVSmsTemplateDirSet(&sms.s, szTemplateDir) != 0)) {
            return -1;
        }
    }

    std::vector<char> subject(4096, '\0'), body(4096, '\0');
    if (QORVMailReadByTagAndConvert(language.c_str(), szTag, subject.data(), static_cast<int>(subject.size()),
                                    body.data(), static_cast<int>(body.size()), ppshMacros,
                                    mail.s.szTemplateDir) != 0) {
        QLIB_LOGERR("Failed to get mail content.");
        return -1;
    }

    (void)QLIBCProcExec(QORV_NOTIFY_KXMNOTIFY, "@administrators", "kxmnotify:system_event", subject.data());

    if (NotEmpty(mail.s.szSMTPServer) && NotEmpty(mail.s.szMail1) &&
        QORVSysNotifyFilterMatch(szTag, "mail", szFilterFile)) {
        QORVMailSendMessage(szTag, ppshMacros, nullptr, &mail.s, bBlock);
    }

    if (blSmsReadable && QORVSmsIsEnabled() && QORVSysNotifyFilterMatch(szTag, "sms", szFilterFile)) {
        if (bBlock) {
            QORVSmsSendMessage(szTag, ppshMacros, &sms.s, QORV_SMS_SOURCE_MANAGEMENT, iPrefixMode);
        } else {
            QORVSmsSendMessageWithoutBlock(szTag, ppshMacros, &sms.s, QORV_SMS_SOURCE_MANAGEMENT, iPrefixMode);
        }
    }

    std::string targets = PushTargets(szTag, szFilterFile);
    if (targets.empty()) {
        return 0;
    }
    return SendPush(szTag, szTemplateDir ? templateFile.c_str() : nullptr, targets, ppshMacros, bBlock);
}
