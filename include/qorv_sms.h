// SMS notification: the appliance sends short texts through a commercial
// SMS gateway's HTTP interface. The administrator picks a provider, whose
// section of the SMS configuration holds a URL template, and enters an
// account and up to two phone numbers; a message is sent by fetching the
// filled-in URL with the system's download tool.
//
// The account's user, password and the text are percent-encoded into the
// URL, and the URL reaches the download tool on its standard input, never
// in its arguments, which every user of the system can read. How often a
// source may send is limited through a time file per source, read and
// rewritten in one step under its flock.
#pragma once

#include <ctime>

#include "qlib_szhash.h"

#define QORV_SMS_CONF_FILE "/usr/qorv/etc/qorvsms.conf"
#define QORV_SMS_SECTION "qorvsms"
#define QORV_SMS_WGET "/usr/qorv/bin/wget"
#define QORV_SMS_LAST_TIME_SURVEILLANCE "/tmp/LastSmsTime.Surveillance"
#define QORV_SMS_LAST_TIME_MANAGEMENT "/tmp/LastSmsTime.Management"

// Sources of the rate limit.
enum : int {
    QORV_SMS_SOURCE_SURVEILLANCE = 0,
    QORV_SMS_SOURCE_MANAGEMENT = 1,
};

// How a phone number gets its "+": none, always, or unless the info file's
// "sms_phone1_prefix" ("sms_phone2_prefix") is present and empty.
enum : int {
    QORV_SMS_PREFIX_NONE = 0,
    QORV_SMS_PREFIX_PLUS = 1,
    QORV_SMS_PREFIX_SETTING = 2,
};

enum : int {
    QORV_SMS_PASSWORD_SIZE = 25, // the decoded password and its NUL
    QORV_SMS_PHONE_SIZE = 64,    // country code and number joined, with the NUL
    QORV_SMS_TEXT_SIZE = 1024,
    QORV_SMS_URL_SIZE = 2048,
};

// The section "qorvsms". Texts are heap copies owned by the record.
struct QORVSMSCONF {
    int iEnabled;   // "sms_enable" is "yes"
    int iInterval;  // minutes between two messages of a source; 0: no limit
    char *szServer; // the provider's section
    char *szUser;
    char *szPassword; // decoded
    char *szPhone1Code;
    char *szPhone1Num;
    char *szPhone2Code;
    char *szPhone2Num;
};

// A provider's section.
struct QORVSMSPROVIDER {
    int iPort;
    int iNeedSSL; // "needssl" is "yes"
    char *szName;
    char *szSepChar; // stands for a blank of the text
    char *szUrl;
    char *szTemplate; // the URL template with "@@USER@@", "@@PASS@@", "@@TEXT@@", "@@PHONE@@"
};

// What the sender uses; the texts are owned by the record and released
// with QORVSmsSettingFree.
struct QORVSMSSETTING {
    char *szProvider;
    char *szUrlTemplate;
    char *szSepChar;
    char *szUser;
    char *szPassword;
    char *szPhone1; // country code and number, at most 63 bytes
    char *szPhone2; // empty when there is no second phone
    int iPort;
    int iNeedSSL;
    int iInterval;
    int iIntervalOn;     // iInterval above 0
    char *szTemplateDir; // null, or set by QORVSmsTemplateDirSet
};

// The configuration, or null (0x0200, 0x0900 unreadable, 0x2200 no section,
// 0x2000 a missing key, or the password's decoding code).
QORVSMSCONF *QORVSmsConfGet();
void QORVSmsConfFree(QORVSMSCONF *pConf);
// A provider's section, or null (0x0D00, 0x0200, 0x0900, 0x2200, 0x2000).
QORVSMSPROVIDER *QORVSmsProviderGet(const char *szProvider);
void QORVSmsProviderFree(QORVSMSPROVIDER *pProvider);
// Fills the caller's record from the configuration and its provider. 0, or
// -1 (the record is left empty).
int QORVSmsGet(QORVSMSSETTING *pstSmsSetting);
// Frees the record's texts and clears them; the record is the caller's.
void QORVSmsSettingFree(QORVSMSSETTING *pstSmsSetting);
// 1 when the configuration can be read and SMS is switched on, else 0.
int QORVSmsIsEnabled();
// Replaces the template folder with a copy of szDir. 0, or -1.
int QORVSmsTemplateDirSet(QORVSMSSETTING *pstSmsSetting, const char *szDir);

// 0 when a message of the source may go now (the time is then recorded),
// -1 when not (too soon, an unknown source, the time file unusable).
int QORVSmsIntervalCheck(int iIntervalOn, int iIntervalMinutes, int iSource);
// Records the time in a time file under its flock. 0, or -1.
int SmsILastTimeSet(time_t tTime, const char *szFile);

// Sends the message of an event tag to phone 1 and, when set, phone 2
// (settings: the caller's, or read for the call when null). Every failure
// is only logged.
void QORVSmsSendMessage(const char *szTag, PQLIBSZHASH *ppshMacros, const QORVSMSSETTING *pstSmsSetting, int iSource,
                        int iPrefixMode = QORV_SMS_PREFIX_PLUS);
// The same from a detached child; returns at once.
void QORVSmsSendMessageWithoutBlock(const char *szTag, PQLIBSZHASH *ppshMacros, const QORVSMSSETTING *pstSmsSetting,
                                    int iSource, int iPrefixMode = QORV_SMS_PREFIX_PLUS);
