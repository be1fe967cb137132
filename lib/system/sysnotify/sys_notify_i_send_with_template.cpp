// Sends an event with the administrator's own text when the custom
// template has a section for its tag, else with the language templates.
#include "qorv_notify.h"
#include "qorv_sysnotify.h"

int SysNotifyISendWithTemplate(const char *szTag, PQLIBSZHASH *ppshMacros, int bBlock)
{
    const char *szTemplateDir = nullptr;
    char szSubject[4096], szBody[4096];
    if (szTag && QORVSysNotifyGetNotificationContent(QORV_NOTIFY_CUSTOM_FILE, szTag, szSubject, sizeof(szSubject),
                                                     szBody, sizeof(szBody)) == 0) {
        szTemplateDir = QORV_NOTIFY_CUSTOM_DIR;
    }
    return SysNotifyISend(szTag, szTemplateDir, QORV_NOTIFY_FILTER_FILE, ppshMacros, bBlock, 2);
}
