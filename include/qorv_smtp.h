/* The SMTP client library "/lib/libqorvsmtp.so": a shared library outside
 * this system that sends the appliance's notification mails. The mail
 * sender loads it for each mail and finds its three functions by name; the
 * message record and the address nodes below are what passes across, in
 * the library's own field order (plain C, native layout).
 *
 * The caller clears a record, fills it with heap copies of its texts and
 * heap-allocated nodes, and hands it to the library, whose free function
 * releases every text and node the record points at (the record's own
 * memory stays the caller's). */
#ifndef QORV_SMTP_H
#define QORV_SMTP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QORV_SMTP_LIBRARY "/lib/libqorvsmtp.so"

/* One address of the recipient list, or the sender. */
typedef struct QORVSMTPADDR {
    char *szName;               /* display name, only in the sender node */
    char *szAddr;               /* mail address */
    struct QORVSMTPADDR *pNext; /* next recipient, null at the end */
} QORVSMTPADDR;

/* The message record. The words marked unused stay zero. */
typedef struct QORVSMTP {
    char *szServer;
    int32_t iPort;
    int32_t iAuth;       /* 1: log in with szUser and szPassword */
    char *szUser;        /* only with iAuth, else null */
    char *szPassword;    /* only with iAuth, else null */
    int32_t iTLS;        /* 1: talk TLS to the server */
    QORVSMTPADDR *pTo;   /* recipient list */
    QORVSMTPADDR *pFrom; /* sender */
    void *rgpUnused1[2];
    char *szSubject; /* an RFC 2047 encoded word */
    char *szBody;
    char *szExtraHeaders; /* header lines added to the message */
    void *rgpUnused2[5];
} QORVSMTP;

/* Reports a failure of the transfer in words. */
typedef void (*PFN_QORV_SMTP_ERROR)(const char *szMsg);

/* The library's functions, looked up by these names. */
#define QORV_SMTP_SEND_SYMBOL "QORVSMTPSendEmail"
#define QORV_SMTP_FREE_SYMBOL "QORVSMTPFreeQORVSMTP"
#define QORV_SMTP_BASE64_SYMBOL "SzBase64Encode"

/* Sends the message to every recipient; any failure is reported through
 * the callback. The result is not looked at. */
typedef int (*PFN_QORV_SMTP_SEND)(QORVSMTP *pstSMTP, PFN_QORV_SMTP_ERROR pfnErrorCallback);
/* Releases every text and node the record points at. */
typedef void (*PFN_QORV_SMTP_FREE)(QORVSMTP *pstSMTP);
/* Base64 of cbText bytes as a text the library keeps, or null. */
typedef char *(*PFN_QORV_SMTP_BASE64)(const char *szText, int cbText);

#ifdef __cplusplus
}
#endif

#endif /* QORV_SMTP_H */
