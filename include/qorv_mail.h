// Mail notification: the administrator's SMTP settings, and sending the
// mail of an event tag through the SMTP client library (qorv_smtp.h),
// composed from the notification templates (qorv_notify.h).
//
// Sending normally happens in a detached child, so a slow server never
// holds up the caller; the outcome is only logged, and failures of the
// composition and of the transfer also reach the system event log.
#pragma once

#include <cstdint>

#include "qlib_szhash.h"
#include "qorv_smtp.h"

// The mail settings; every text is a heap copy owned by the record and
// released with QORVMailSettingFree.
struct QORVMAILSETTING {
    char *szSMTPServer;    // "eventsmtp"
    int32_t iPort;         // "eventport"; 25 when absent, 0 or not a number
    int32_t iAuth;         // 1 when "eventauth" is "yes" (any case)
    char *szUser;          // "eventuser"
    char *szPassword;      // "eventpasscrypted", decoded from its stored form
    int32_t iUseSSL;       // 1 when "eventusessl" is "yes" (any case)
    char *szMail1;         // "eventmail1": the first recipient, and the sender
    char *szMail2;         // "eventmail2": the second recipient
    char *szSubjectPrefix; // "eventsubjectprefix"
    char *szTemplateDir;   // null, or the folder set with QORVMailTemplateDirSet
};
typedef QORVMAILSETTING *PQORVMAILSETTING;

enum : int {
    QORV_MAIL_PORT_DEFAULT = 25,
    QORV_MAIL_SUBJECT_SIZE = 512, // a subject with its NUL
    QORV_MAIL_BODY_SIZE = 4096,   // a body with its NUL
};

// Fills the record from "/etc/qorvinfo.conf" (an absent key is the empty
// text). 0, or -1 with the record's texts released (0x0D00 no record; the
// file's or the decoder's failure).
int QORVMailGet(QORVMAILSETTING *pstMailSetting);
// Releases every text of the record and sets its pointers to null; the
// record belongs to the caller.
void QORVMailSettingFree(QORVMAILSETTING *pstMailSetting);
// Replaces szTemplateDir with a copy of szDir. 0, or -1.
int QORVMailTemplateDirSet(QORVMAILSETTING *pstMailSetting, const char *szDir);

// Fills a cleared message record from the settings: server, port, login
// (only with authentication), TLS, the sender (display name szFromName,
// address mail 1, else szTo) and the recipients (szTo alone when given,
// else mail 2 then mail 1). 0, or -1 (0x0D00, an empty server, 0x0200).
int QORVMailFillSMTPStruct(QORVSMTP *pstSMTP, const QORVMAILSETTING *pstMailSetting, const char *szFromName,
                           const char *szTo);

// Composes and sends the mail of an event tag. szTo (may be null) replaces
// the configured recipients; with no settings record the settings are read
// for this call; bBlock 0 sends from a detached child and returns at once.
void QORVMailSendMessage(const char *szTag, PQLIBSZHASH *ppshMacros, const char *szTo, QORVMAILSETTING *pstMailSetting,
                         int bBlock = 0);
