// Lists the disks of one port as text, each name followed by one space.
// A list that does not fit fails rather than handing out a cut name.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_disk_int.h"

int QORVExternalDiskPortEnumSimple(DISK_PORT_TYPE type, char *szBuf, size_t cbBuf)
{
    if (!szBuf || cbBuf == 0) {
        QLIB_LOGERR("return buf can not be NULL");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    szBuf[0] = '\0';
    std::vector<std::string> names;
    if (disk::PortDisks(type, names) != 0) {
        return -1;
    }
    std::string szList;
    for (const std::string &szName : names) {
        szList += szName + " ";
    }
    return storage::CopyOut(szList, szBuf, cbBuf);
}
