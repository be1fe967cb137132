// Counts the configured targets of a name, compared byte for byte.
#include "qlib_err.h"
#include "qorv_iscsi.h"

int QORViSCSIIsTargetNameExist(const char *szName)
{
    if (!szName) {
        QLIB_LOGERR("Bad parameters");
        return -1;
    }
    ISCSI_FILTER filter = {};
    filter.iFlags = ISCSI_FILTER_TARGETS | ISCSI_FILTER_TARGET_NAME;
    filter.szTargetName = szName;
    ISCSI_CONF conf = {};
    if (QORViSCSIConfGet(&filter, &conf) < 0) {
        QLIB_LOGERR("Failed to get config");
        return -1;
    }
    int n = conf.nTargetCount;
    QORViSCSIConfFree(&conf);
    return n;
}
