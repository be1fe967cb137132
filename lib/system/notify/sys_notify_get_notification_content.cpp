// Reads a desktop notice or push message from a template section as it
// stands, without macros: the subject is what follows "Subject: " on its
// line, and every later line of the section is the body.
#include <cstdio>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_notify.h"
#include "qorv_notify_int.h"

int QORVSysNotifyGetNotificationContent(const char *szFile, const char *szTag, char *szSubject, int cbSubject,
                                        char *szContent, int cbContent)
{
    if (!szFile || !szTag || !szSubject || !szContent || cbSubject < 1 || cbContent < 1) {
        NOTIFY_LOG_FN("bad parameter.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    memset(szSubject, 0, static_cast<size_t>(cbSubject));
    memset(szContent, 0, static_cast<size_t>(cbContent));
    FILE *fp = fopen(szFile, "re");
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    // The body passes through a buffer of this size.
    constexpr size_t kBodyMax = 4096 - 1;
    const std::string_view mark = "Subject: ";
    bool blSubject = false;
    std::string subject, body;
    int found = NotifyISectionRead(fp, szTag, [&](std::string_view line) {
        if (blSubject) {
            if (body.size() <= kBodyMax) {
                body.append(line);
            }
            return true;
        }
        size_t at = line.find(mark);
        if (at != std::string_view::npos) {
            blSubject = true;
            subject = NotifyITrimEnd(line.substr(at + mark.size()), std::string_view("\t \0\r\n", 5));
        }
        return true;
    });
    (void)fclose(fp);
    if (found != 1) {
        QLIB_ERR_SET(found == 0 ? ERR_NOT_FOUND : ERR_READ);
        return -1;
    }
    NotifyICopyOut(subject, szSubject, cbSubject);
    NotifyICopyOut(body.substr(0, SystemIUtf8Fit(body, kBodyMax)), szContent, cbContent);
    return 0;
}
