// Records a user-visible event: appends it to its class's ring file and,
// when remote logging is on, sends its English sentence to the syslog
// daemon. The stored record is kept even when the forwarding fails.
#include <syslog.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

bool RemoteLoggingOn()
{
    std::shared_ptr<const LogIConf> pConf = LogIConfGet(QORV_SYSLOG_CONF);
    std::string value;
    return LogIConfValue(pConf.get(), "server_enable", 16, &value) && value == "yes";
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

    // Settings changed since the last event are read again.
    LogIWatchPoll();
    long cbLimit = LogIClassDefaultLimit(iFileClass);
    bool blLimitSet = false;
    std::shared_ptr<const LogIConf> pConf = LogIConfGet(QORV_LOG_CONF);
    if (!pConf && errno == ENOENT) {
        if (LogIConfDefaultWrite() != 0) {
            return -1;
        }
        blLimitSet = true;
        pConf = LogIConfGet(QORV_LOG_CONF);
    } else {
        if (iFileClass != QORV_LOG_SYSTEM) {
            syslog(LOG_INFO, "QORV : log file %s opened", QORV_LOG_CONF);
        }
        std::string size;
        if (LogIConfValue(pConf.get(), pClass->szSizeKey, 32, &size)) {
            cbLimit = strtol(size.c_str(), nullptr, 10);
            blLimitSet = true;
        }
    }
    std::string path;
    if (!LogIConfValue(pConf.get(), pClass->szFileKey, 4096, &path) || path.empty()) {
        path = pClass->szDefaultFile;
    }
    const char *szPath = path.c_str();
    // The size change concerns the class's default file: when that is the
    // file written, the append checks its size under its own lock.
    const bool blShrinkInAppend = blLimitSet && path == pClass->szDefaultFile;
    if (blLimitSet && !blShrinkInAppend) {
        (void)QORVLogChangeSize(cbLimit, iFileClass);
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
    if (LogIRecordAppend(szPath, iLevel, ulEventId, rgszText[0], rgszText[1], rgszText[2], rgszText[3], cbLimit,
                         blShrinkInAppend) != 0) {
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
