// The path of a class's log file, as the settings name it. Class 2 names
// the management file here, although its events are written into the
// system log.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

int QORVLogGet1(int iClass, char *szBuf, int cbBuf)
{
    const LogIClass *pClass = LogIClassGet(iClass);
    if (!szBuf || cbBuf <= 0 || !pClass) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szValue[4096] = "";
    std::string path = pClass->szDefaultFile;
    if (QLIBCFileGetKeyValue(QORV_LOG_CONF, pClass->szFileKey, szValue, sizeof(szValue), 0) > 0 && szValue[0]) {
        path = szValue;
    }
    if (path.size() >= static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, path.c_str(), path.size() + 1);
    return 0;
}
