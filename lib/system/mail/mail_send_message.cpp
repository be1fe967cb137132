// Sends the notification mail of an event tag: reads the settings and the
// mail language, composes the mail from the templates, fills the SMTP
// library's record and hands it over. Unless the caller asks to block, all
// of it happens in a detached child, so the caller never waits for a slow
// server; nothing is returned, failures are logged (and the composition's
// and the transfer's also reach the event log).
#include <dlfcn.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_mail.h"
#include "qorv_mail_int.h"
#include "qorv_notify.h"

namespace
{

constexpr size_t kSubjectMax = QORV_MAIL_SUBJECT_SIZE - 1;
constexpr const char *kWordStart = "=?UTF-8?B?";
constexpr const char *kWordEnd = "?=";
constexpr const char *kExtraHeaders = "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n";

// What one mail holds while it is being sent; released on every path.
struct Mail {
    QORVMAILSETTING own = {};
    bool blOwnSettings = false;
    QORVSMTP smtp = {};
    void *pLib = nullptr;
    PFN_QORV_SMTP_FREE pfnFree = nullptr;
    ~Mail()
    {
        if (blOwnSettings) {
            QORVMailSettingFree(&own);
        }
        if (pfnFree) {
            pfnFree(&smtp);
        } else {
            MailISmtpRelease(&smtp);
        }
        if (pLib) {
            dlclose(pLib);
        }
    }
};

// The Base64 encoded word of the subject, never cut: the subject is
// shortened at a character boundary until its word fits the 511 bytes a
// subject may have.
bool EncodeSubject(PFN_QORV_SMTP_BASE64 pfnBase64, const std::string &subject, std::string *pWord)
{
    const size_t cbFrame = strlen(kWordStart) + strlen(kWordEnd);
    // Four characters for every three bytes or part of them.
    size_t cbText = SystemIUtf8Fit(subject, (kSubjectMax - cbFrame) / 4 * 3);
    for (;;) {
        const char *szB64 = pfnBase64(subject.data(), static_cast<int>(cbText));
        if (!szB64) {
            return false;
        }
        size_t cbB64 = strlen(szB64);
        if (cbFrame + cbB64 <= kSubjectMax || cbText == 0) {
            *pWord = std::string(kWordStart) + std::string(szB64, std::min(cbB64, kSubjectMax - cbFrame)) + kWordEnd;
            return true;
        }
        cbText = SystemIUtf8Fit(subject, cbText - 1);
    }
}

void Send(const char *szTag, PQLIBSZHASH *ppshMacros, const char *szTo, QORVMAILSETTING *pstMailSetting)
{
    Mail mail;
    if (!pstMailSetting) {
        if (QORVMailGet(&mail.own) != 0) {
            QLIB_LOGERR("Failed to get mail setting.");
            return;
        }
        mail.blOwnSettings = true;
        pstMailSetting = &mail.own;
    }
    const QORVMAILSETTING &s = *pstMailSetting;

    std::string lang;
    if (SystemIInfoValue(QLIB_INFO_FILE, "maillang", 255, &lang) <= 0 || lang.empty() || lang.size() > 7) {
        QLIB_LOGERR("Failed to get maillang, use enu instead. qorverr=[0x%04X]", QLIBCErrGet());
        lang = "enu";
    }

    char szSubject[QORV_MAIL_SUBJECT_SIZE], szBody[QORV_MAIL_BODY_SIZE];
    if (QORVMailReadByTagAndConvert(lang.c_str(), szTag, szSubject, sizeof(szSubject), szBody, sizeof(szBody),
                                    ppshMacros, s.szTemplateDir) != 0) {
        QLIB_LOGERR("Failed to get mail content.");
        return;
    }
    // Nobody to send it to: mail 1, or the caller's recipient.
    if (MailIEmpty(s.szSMTPServer) || (MailIEmpty(s.szMail1) && MailIEmpty(szTo))) {
        return;
    }

    std::string subject = szSubject;
    if (!MailIEmpty(s.szSubjectPrefix)) {
        if (strlen(s.szSubjectPrefix) + subject.size() <= kSubjectMax) {
            subject = s.szSubjectPrefix + subject;
        } else {
            QLIB_LOG(LOG_NOTICE, "subject with prefix is too long (>511 char).");
        }
    }

    std::string company;
    if (SystemIInfoValue(QLIB_DEFAULTS_INFO_FILE, "mailfrom", 511, &company) <= 0) {
        company = "Vaultkeeper";
    }
    std::string fromName = SystemIShortHostName() + " - " + company;
    fromName.resize(SystemIUtf8Fit(fromName, 127));

    if (QORVMailFillSMTPStruct(&mail.smtp, &s, fromName.c_str(), szTo) != 0) {
        QLIB_LOGERR("Failed to fill SMTP struct.");
        return;
    }
    if (!mail.smtp.pTo || MailIEmpty(mail.smtp.pTo->szAddr)) {
        QLIB_LOGERR("There is no to email.");
        return;
    }
    if (!mail.smtp.pFrom || MailIEmpty(mail.smtp.pFrom->szAddr)) {
        QLIB_LOGERR("There is no from email.");
        return;
    }

    mail.pLib = dlopen(QORV_SMTP_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!mail.pLib) {
        QLIB_LOGERR("dlopen failed. (%s)\n", dlerror());
        return;
    }
    auto pfnSend = reinterpret_cast<PFN_QORV_SMTP_SEND>(dlsym(mail.pLib, QORV_SMTP_SEND_SYMBOL));
    if (!pfnSend) {
        QLIB_LOGERR("dlsym failed. (%s)", dlerror());
        return;
    }
    auto pfnFree = reinterpret_cast<PFN_QORV_SMTP_FREE>(dlsym(mail.pLib, QORV_SMTP_FREE_SYMBOL));
    if (!pfnFree) {
        QLIB_LOGERR("dlsym failed. (%s)", dlerror());
        return;
    }
    mail.pfnFree = pfnFree;
    auto pfnBase64 = reinterpret_cast<PFN_QORV_SMTP_BASE64>(dlsym(mail.pLib, QORV_SMTP_BASE64_SYMBOL));
    if (!pfnBase64) {
        QLIB_LOGERR("dlsym failed. (%s)", dlerror());
        return;
    }

    std::string word;
    if (!EncodeSubject(pfnBase64, subject, &word)) {
        QLIB_LOGERR("Failed to do base64 encode on subject.");
        return;
    }
    mail.smtp.szSubject = strdup(word.c_str());
    mail.smtp.szBody = strdup(szBody);
    mail.smtp.szExtraHeaders = strdup(kExtraHeaders);
    if (!mail.smtp.szSubject || !mail.smtp.szBody || !mail.smtp.szExtraHeaders) {
        QLIB_LOGERR("Failed to copy the mail into its record.");
        return;
    }
    (void)pfnSend(&mail.smtp, QORVMailSMTPErrorCallBack);
}

} // namespace

void QORVMailSendMessage(const char *szTag, PQLIBSZHASH *ppshMacros, const char *szTo, QORVMAILSETTING *pstMailSetting,
                         int bBlock)
{
    if (MailIEmpty(szTag)) {
        return;
    }
    if (bBlock) {
        Send(szTag, ppshMacros, szTo, pstMailSetting);
        return;
    }
    int ret = QLIBCProcForkNoWaitChild();
    if (ret < 0) {
        QLIB_LOGERR("Failed to fork(). errno=[%d/%m]", errno);
        return;
    }
    if (ret != 0) {
        return;
    }
    (void)QLIBCFileLockCloseAll();
    Send(szTag, ppshMacros, szTo, pstMailSetting);
    _exit(0);
}
