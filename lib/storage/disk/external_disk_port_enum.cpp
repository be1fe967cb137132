// Lists the disks of one port into the caller's string list, sorted.
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_disk_int.h"

int QORVExternalDiskPortEnum(DISK_PORT_TYPE type, PQLIBSZLIST *ppslNames)
{
    // The caller must pass an existing list, not just a place to store one.
    if (!ppslNames || !*ppslNames) {
        QLIB_LOGERR("device name list can not be NULL");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> names;
    // If a push fails partway, the names pushed before it stay in the list.
    if (disk::PortDisks(type, names) != 0) {
        return -1;
    }
    for (const std::string &szName : names) {
        if (QLIBCSzListPush(ppslNames, szName.c_str()) < 0) {
            return -1;
        }
    }
    // A list that already has a sort mode is left as it is. Only an unsorted one is sorted here.
    if ((*ppslNames)->sortMode == QLIBSZLIST_UNSORTED) {
        QLIBCSzListSort(*ppslNames, QLIBSZLIST_SORT_CASE);
    }
    return 0;
}
