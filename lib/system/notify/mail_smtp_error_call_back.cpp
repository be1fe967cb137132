// The mail failure reporter: a mail that could not be composed or sent
// leaves an error in the system event log, where the administrator sees it.
#include "qorv_log.h"
#include "qorv_notify.h"
#include "qorv_notify_int.h"

void QORVMailSMTPErrorCallBack(const char *szMsg)
{
    const char *szText = szMsg ? szMsg : "";
    (void)QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_ERR, QORV_MAIL_EVENT_FAILED, szText, "", "", "");
    NOTIFY_LOG_FN("Failed to send email. (%s)", szText);
}
