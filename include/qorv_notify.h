// Notification templates: every notice the appliance sends (mail, SMS,
// push message, desktop notice) is made from a section of a "mails"
// template file chosen by an event tag, with macros such as "%HOSTNAME%"
// replaced by the appliance's current facts and the caller's own values.
//
// A section starts at a line "[TAG]" (the tag is what lies between the
// '[' and the line's last ']', compared exactly) and runs to the next line
// of more than two bytes that begins with '['. Mail and notice sections
// hold a "Subject: " line followed by the body; a mail section may carry a
// "Category:" line before it, which never reaches the mail.
//
// Macros are a string hash from the macro's name with its percent signs to
// its value; the system's own macros overwrite caller entries of the same
// name. Callers pass a pointer to their hash handle, since adding the
// system macros may move the hash; with none (or an empty handle) a hash of
// the reader's own is used for the call.
#pragma once

#include <cstdint>

#include "qlib_szhash.h"

// Language templates: this folder, the language code, "/mails".
#define QORV_NOTIFY_TEXTS_DIR "/usr/qorv/qorvman/webman/texts/"
// The administrator's own template, one file without language.
#define QORV_NOTIFY_CUSTOM_DIR "/usr/qorv/etc/notification/"
#define QORV_NOTIFY_CUSTOM_FILE "/usr/qorv/etc/notification/mails"
// Prints the dynamic DNS host name with "--get-hostname".
#define QORV_NOTIFY_DDNS_TOOL "/usr/qorv/sbin/qorvddnsinfo"

// Event of a mail that could not be composed or sent (class 1, level 3).
enum : uint32_t { QORV_MAIL_EVENT_FAILED = 0x11100800 };

// Fills the caller's subject and body from the section szTag of the mail
// template: the language template of szLang without szTemplateDir, the
// custom template for QORV_NOTIFY_CUSTOM_DIR, else szTemplateDir followed
// by szLang and "/mails". Macros are replaced; each line loses its trailing
// blanks; the subject is the rest of the "Subject:" line, the body what
// follows it from its first non-blank on, and a text too long for its
// buffer is cut at a character boundary. 0, or -1 (the failure is also
// reported to the event log through QORVMailSMTPErrorCallBack).
int QORVMailReadByTagAndConvert(const char *szLang, const char *szTag, char *szSubject, int cbSubject, char *szContent,
                                int cbContent, PQLIBSZHASH *ppshMacros, const char *szTemplateDir = nullptr);

// Fills the caller's buffer with the SMS text of the section szTag (always
// from the "enu" templates; szLang must not be null): the texts after
// "Subject: " of its lines, macros replaced, joined into one line whose
// blanks are szSepChar. Folders as for mail, another folder followed by
// "enu/mails". 0, or -1.
int QORVSmsReadByTagAndConvert(const char *szLang, const char *szTag, const char *szSepChar, char *szText, int cbText,
                               PQLIBSZHASH *ppshMacros, const char *szTemplateDir = nullptr);

// Reads the section szTag of a template file without macros: the subject
// after "Subject: " (trailing blanks dropped) and every later line of the
// section unchanged as the body (at most 4095 bytes). 0 when the section
// was found, else -1.
int QORVSysNotifyGetNotificationContent(const char *szFile, const char *szTag, char *szSubject, int cbSubject,
                                        char *szContent, int cbContent);

// The mail failure reporter: records an event (QORV_MAIL_EVENT_FAILED with
// szMsg as its first text) and logs the failure. The mail sender hands it
// to the SMTP library as its error callback.
void QORVMailSMTPErrorCallBack(const char *szMsg);
