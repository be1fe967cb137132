// Asks the BIOS device one question; every failure answers 0 (not
// supported).
#include "platform.h"
#include "qlib_fd.h"
#include "qorv_sched.h"

int QORVBiosAutoPowerOnQuery(int nQuery)
{
    if (nQuery == -1) {
        return 0;
    }
    FdGuard dev(QORVBiosDevOpen());
    if (dev.fd < 0) {
        return 0;
    }
    QORVBIOSQUERY query = {nQuery, 0};
    if (PLATIoctl(dev.fd, QORV_BIOS_REQ_QUERY, &query) != 0) {
        return 0;
    }
    return query.iAnswer;
}
