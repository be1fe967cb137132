// Posts an event to the push service with the administrator's own text
// when the custom template has a section for the event.
#include "qorv_notify.h"
#include "qorv_push.h"

void QORVPushserviceSendNotification(const char *szCategory, const char *szTargets, const char *szTag,
                                     PQLIBSZHASH *ppshMacros, PQLIBSZHASH *ppshExtra, int bBlock)
{
    const char *szTemplateFile = nullptr;
    char szSubject[4096], szBody[4096];
    if (szTag && QORVSysNotifyGetNotificationContent(QORV_NOTIFY_CUSTOM_FILE, szTag, szSubject, sizeof(szSubject),
                                                     szBody, sizeof(szBody)) == 0) {
        szTemplateFile = QORV_NOTIFY_CUSTOM_FILE;
    }
    QORVPushserviceSendNotificationForToken(szCategory, szTag, szTemplateFile, szTargets, ppshMacros, ppshExtra,
                                            bBlock);
}
