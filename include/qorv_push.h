// Push notification: the appliance tells its owner's mobile application
// and instant-messaging accounts of events through the maker's push
// service, a web service reached with the system's transfer tool. The
// appliance identifies itself with a device token derived from its serial
// number (the service's own protocol), registers itself and the accounts
// once, and posts each event as a small JSON text; the service answers with
// the pause it wants before the next post.
//
// Form fields go with "--data-urlencode", so any value arrives as it was;
// JSON values are escaped. The fields reach the transfer tool on its
// standard input, never in its arguments, which every user of the system
// can read: the device token and the serial number are among them. Each
// request keeps its response headers in a file of its own.
#pragma once

#include <cstddef>

#include "qlib_szhash.h"

#define QORV_PUSH_CURL "/usr/qorv/bin/curl"
#define QORV_PUSH_OPENSSL "/usr/qorv/bin/openssl"
// Response headers of a request: this prefix and six random characters.
#define QORV_PUSH_HEADER_TEMPLATE "/tmp/pushservice_header.XXXXXX"

// Keys of "/etc.defaults/qorvinfo.conf": the base URLs of the servers.
#define QORV_PUSH_KEY_SERVER_1 "pushservice_server_1"
#define QORV_PUSH_KEY_SERVER_2 "pushservice_server_2"
// State keys of "/etc/qorvinfo.conf".
#define QORV_PUSH_KEY_KX_INFO_UPDATED "pushservice_kx_info_updated"
#define QORV_PUSH_KEY_MSN_UPDATED "pushservice_msn_account_updated"
#define QORV_PUSH_KEY_SKYPE_UPDATED "pushservice_skype_account_updated"
#define QORV_PUSH_KEY_MSN_ACCOUNT "pushservice_msn_account"
#define QORV_PUSH_KEY_SKYPE_ACCOUNT "pushservice_skype_account"
#define QORV_PUSH_KEY_LAST_SENDING_TIME "pushservice_last_sending_time"
#define QORV_PUSH_KEY_SENDING_INTERVAL "pushservice_sending_interval"

enum : int {
    QORV_PUSH_REPLY_SIZE = 4096,
    QORV_PUSH_CONTENT_MAX = 4095, // bytes of the event content
    QORV_PUSH_TOKEN_SIZE = 33,    // 32 hexadecimal digits and the NUL
    QORV_PUSH_SERIAL_SIZE = 16,
    QORV_PUSH_INTERVAL_SIZE = 4, // the pause: up to three characters
};

// Posts an event (registering the unit and the accounts first when
// needed). szTemplateFile (the custom template, for its "raw_data") and
// ppshExtra may be null; bBlock 0 does the work in a detached child.
void QORVPushserviceSendNotificationForToken(const char *szCategory, const char *szTag, const char *szTemplateFile,
                                             const char *szTargets, PQLIBSZHASH *ppshMacros, PQLIBSZHASH *ppshExtra,
                                             int bBlock);
// The same with the custom template when it has the tag's section.
void QORVPushserviceSendNotification(const char *szCategory, const char *szTargets, const char *szTag,
                                     PQLIBSZHASH *ppshMacros, PQLIBSZHASH *ppshExtra, int bBlock = 0);

// Registers the unit. 0, or -1.
int QORVPushserviceUpdateKxInfo(char *szReply, int cbReply);
// Registers an account, or cancels it when szAccount is null. 0, or -1.
int QORVPushserviceUpdateMsnAccount(const char *szAccount, const char *szCategory, char *szReply, int cbReply);
int QORVPushserviceUpdateSkypeAccount(const char *szAccount, const char *szCategory, char *szReply, int cbReply);

// Posts the hash's pairs to the page of server 1, else of server 2. 0 when
// a server answered 200 (its first non-empty body line in szReply), else
// -1 (0x0D00, 0x2A00 no field, 0x2000 a field without value).
int QORVSendSnsRequest(const char *szPage, PQLIBSZHASH pshParams, char *szReply, int cbReply);
// Runs one transfer (its argument vector, response headers into
// szHeaderFile, cbInput bytes of pInput on its standard input) and judges
// it by the status line. 0 for 200, else -1. The header file must be one
// of root's own (a mkstemp file): anything else is refused.
int get_curl_status(char *const rgszCmd[], const char *szHeaderFile, char *szReply, int cbReply,
                    const char *pInput = nullptr, size_t cbInput = 0);
// The pause of a reply: the text after its first ':' up to the next '}',
// at most three characters, into szInterval (4 bytes); untouched when the
// reply has none.
void GetSendingInterval(const char *szReply, char *szInterval);
// Waits until the pause the service asked for has passed since the last
// post (a last post in the future counts as now).
void PushserviceIIntervalWait();

// The serial number (custom, else the unit's) and its device token. 0, or -1.
int QORVKxtokenGetToken(char *szSerial, int cbSerial, char *szToken, int cbToken);
// The device token of a serial number: 32 lower-case hexadecimal digits.
// 0, or -1.
int QORVKxtokenGenerateToken(const char *szSerial, char *szToken, int cbToken);
// The MD5 digest of a text as lower-case hexadecimal (33 bytes hold it).
// 0, or -1.
int GetMd5String(const char *szText, char *szDigest, int cbDigest);
