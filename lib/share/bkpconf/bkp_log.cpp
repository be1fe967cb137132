// The level-gated log of the backup library: levels 0 and 1 reach the
// system log at error priority, the rest is dropped.
#include <syslog.h>

#include "qorv_bkpconf.h"

void QORVBkpLog(int level, int module, const char *format, ...)
{
    (void)module;
    if (level > 1 || !format) {
        return;
    }
    va_list ap;
    va_start(ap, format);
    vsyslog(LOG_ERR, format, ap);
    va_end(ap);
}
