// System notification: one call tells the administrators of a system event
// on every channel that is set up and that the notification filter allows
// for the event's tag: a desktop notice to the administrators' group, a
// mail, an SMS and a push message to the mobile application and to
// instant-messaging accounts. The message comes from the templates: the
// administrator's own text when the custom template has the tag's section,
// else the language templates.
#pragma once

#include "qlib_szhash.h"

// Per event tag, the channels allowed: "mail", "sms", "mobile", "msn",
// "skype" (a channel is allowed when the tag's value contains its name).
#define QORV_NOTIFY_FILTER_FILE "/usr/qorv/etc/notification/notification_filter.setting"
// Desktop notices: "@administrators", "kxmnotify:system_event", the subject.
#define QORV_NOTIFY_KXMNOTIFY "/usr/qorv/bin/qorvkxmnotify"
// Makes a missing filter file from the stored notification settings.
#define QORV_NOTIFY_UTILS "/usr/qorv/bin/notification_utils"

// Sends the notification of an event tag with the caller's macros (a
// pointer to its hash handle, or null); mail, SMS and push are handed to
// detached children. 0, or -1 when the notification cannot be composed.
int QORVSysNotifySendNotifiction(const char *szTag, PQLIBSZHASH *ppshMacros);
// Chooses the template folder for the tag and sends; bBlock not 0 sends
// mail, SMS and push in the calling process. 0, or -1.
int SysNotifyISendWithTemplate(const char *szTag, PQLIBSZHASH *ppshMacros, int bBlock);
// The dispatcher: szTemplateDir null for the language templates;
// iPrefixMode decides the SMS numbers' "+" (qorv_sms.h). 0, or -1.
int SysNotifyISend(const char *szTag, const char *szTemplateDir, const char *szFilterFile, PQLIBSZHASH *ppshMacros,
                   int bBlock, int iPrefixMode = 2);
// 1 when the filter allows the channel for the tag, else 0 (also for a null
// argument, or a tag absent or empty in the filter).
int QORVSysNotifyFilterMatch(const char *szTag, const char *szChannel,
                             const char *szFilterFile = QORV_NOTIFY_FILTER_FILE);
