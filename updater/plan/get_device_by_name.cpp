// The MTD device of a partition, from the run's partition-device table.
#include <strings.h>
#include <syslog.h>

#include "patch_plan.h"

const char *SzUPDTGetDeviceByName(const char *szName)
{
    if (!szName) {
        syslog(LOG_ERR, "%s(%d): parameter error", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    for (const PartitionDeviceEntry *p = gPartitionDevices; p->szName; ++p) {
        if (strcasecmp(p->szName, szName) == 0) {
            return p->szDevice;
        }
    }
    syslog(LOG_ERR, "%s(%d): unknown partition name [%s]", __FILE_NAME__, __LINE__, szName);
    return nullptr;
}
