// Which transports the AFP daemon is configured with: the options that
// follow the server name on the first line of its configuration. Read under
// the AFP lock, which the writers of that file hold.
#include <cstdio>
#include <cstring>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_afp.h"
#include "qorv_afp_int.h"

namespace
{

int ReadTransports()
{
    FilePtr fp(fopen(QORV_AFPD_CONF, "re"));
    if (!fp) {
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    char szLine[AFP_CONF_LINE_MAX + 1] = {};
    if (!fgets(szLine, sizeof(szLine), fp.get())) {
        szLine[0] = '\0';
    }
    int ret = AfpIConfLineTransports(szLine, strlen(szLine));
    if (ret < 0) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
    }
    return ret;
}

} // namespace

int QORVAfpUtilQueryNetwork()
{
    if (QLIBCFileLock(QLIB_LOCK_APPLE | QLIB_LOCK_SHARED, 5) < 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    int ret = ReadTransports();
    if (QLIBCFileUnlock(QLIB_LOCK_APPLE) < 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    return ret;
}
