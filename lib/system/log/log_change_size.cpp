// Brings a class's default log file down to a new size limit when it is
// larger (the limit was lowered in the settings): the logging call asks
// before every append, so the common case is one stat().
#include <sys/stat.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

int QORVLogChangeSize(long cbLimit, int iClass)
{
    const LogIClass *pClass = LogIClassGet(iClass);
    if (!pClass) {
        return 0;
    }
    struct stat st;
    if (stat(pClass->szDefaultFile, &st) != 0) {
        syslog(LOG_ERR, "QORVLogChangeSize : logfile %s not existed", pClass->szDefaultFile);
        return 0;
    }
    if (st.st_size <= cbLimit) {
        return 0;
    }
    return LogIShrink(cbLimit, pClass->szDefaultFile);
}
