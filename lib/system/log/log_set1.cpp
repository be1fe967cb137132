// Records a user-visible event: appends it to its class's ring file and,
// when remote logging is on, sends its English sentence to the syslog
// daemon. The stored record is kept even when the forwarding fails.
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

// The key's value, or false when it is absent or cannot be read.
bool ConfValue(const char *szKey, char *szBuf, int cbBuf)
{
    szBuf[0] = '\0';
    return QLIBCFileGetKeyValue(QORV_LOG_CONF, szKey, szBuf, cbBuf, 0) > 0;
}

bool RemoteLoggingOn()
{
    char szValue[16] = "";
    return QLIBCFileGetKeyValue(QORV_SYSLOG_CONF, "server_enable", szValue, sizeof(szValue), 0) > 0 &&
           strcmp(szValue, "yes") == 0;
}

} // namespace

int QORVLogSet1(int iClass, int iLevel, uint32_t ulEventId, const char *szText1, const char *szText2,
                const char *szText3, const char *szText4)
{
    if (iClass == QORV_LOG_CURRENT_CONNECTION) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // Management events share the system log.
    const int iFileClass = iClass == QORV_LOG_MANAGEMENT ? QORV_LOG_SYSTEM : iClass;
    const LogIClass *pClass = LogIClassGet(iFileClass);
    if (!pClass) {
        syslog(LOG_ERR, "logclass error!");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    long cbLimit = LogIClassDefaultLimit(iFileClass);
    bool blLimitSet = false;
    struct stat st;
    if (stat(QORV_LOG_CONF, &st) != 0 && errno == ENOENT) {
        if (LogIConfDefaultWrite() != 0) {
            return -1;
        }
        blLimitSet = true;
    } else {
        if (iFileClass != QORV_LOG_SYSTEM) {
            syslog(LOG_INFO, "QORV : log file %s opened", QORV_LOG_CONF);
        }
        char szSize[32];
        if (ConfValue(pClass->szSizeKey, szSize, sizeof(szSize))) {
            cbLimit = strtol(szSize, nullptr, 10);
            blLimitSet = true;
        }
    }
    if (blLimitSet) {
        (void)QORVLogChangeSize(cbLimit, iFileClass);
    }
    char szPath[4096];
    if (!ConfValue(pClass->szFileKey, szPath, sizeof(szPath)) || !szPath[0]) {
        snprintf(szPath, sizeof(szPath), "%s", pClass->szDefaultFile);
    }

    // A null text is stored empty; an empty one as a single blank.
    const char *rgszText[4] = {szText1, szText2, szText3, szText4};
    for (const char *&szText : rgszText) {
        if (!szText) {
            szText = "";
        } else if (!szText[0]) {
            szText = " ";
        }
    }
    if (LogIRecordAppend(szPath, iLevel, ulEventId, rgszText[0], rgszText[1], rgszText[2], rgszText[3], cbLimit) !=
        0) {
        return -1;
    }

    if (!RemoteLoggingOn()) {
        return 0;
    }
    char *szSentence = QORVLogEventTextGet(ulEventId, "enu", rgszText[0], rgszText[1], rgszText[2], rgszText[3]);
    if (!szSentence) {
        QLIB_LOGERR("Fail to convert event key.");
        return -1;
    }
    int ret = QORVLogSyslogSend(iClass, iLevel, szSentence);
    free(szSentence);
    if (ret != 0) {
        QLIB_LOGERR("Fail to send syslog to remote server.");
        return -1;
    }
    return 0;
}
