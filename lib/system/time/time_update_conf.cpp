// Edits one line of the NTP daemon's configuration "/etc/ntp.conf": the
// first line containing the key is replaced (or the line appended), or
// deleted when no line is given.
#include <syslog.h>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_time.h"
#include "qorv_time_int.h"

int QORVTimeUpdateConf(const char *szKey, const char *szLine)
{
    if (!szKey) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szLine) {
        if (QLIBCFileSetLine(QORV_NTP_CONF, szKey, nullptr, 0) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to remove line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__, QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    char szFound[128];
    int ret = QLIBCFileGetLine(QORV_NTP_CONF, szKey, szFound, sizeof(szFound), 0);
    // A matching line too long for the buffer still matches: only whether
    // there is one is asked here.
    if (ret < 0 && QLIBCErrGet() == ERR_BUFFER_SIZE) {
        ret = 1;
    }
    if (ret < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to get line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__, QLIBCErrGet());
        return -1;
    }
    if (ret > 0) {
        if (QLIBCFileSetLine(QORV_NTP_CONF, szKey, szLine, 0) < 0) {
            syslog(LOG_ERR, "%s (%d) Failed to set line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__, QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    if (QLIBCFileAddLine(QORV_NTP_CONF, nullptr, szLine, QLIB_LINE_AFTER) < 0) {
        syslog(LOG_ERR, "%s (%d) Failed to add line in ntp.conf (0x%x)", __FILE_NAME__, __LINE__, QLIBCErrGet());
        return -1;
    }
    return 0;
}
