// The type code of a file-system type name.
#include <cstring>

#include "qlib_err.h"
#include "qorv_fs.h"
#include "qorv_fs_int.h"

int QORVFSGetFSIdByName(const char *szName)
{
    for (int i = 0; szName && i < FS_TYPE_COUNT; ++i) {
        if (strcmp(szName, fs::kTypeNames[i]) == 0) {
            return i;
        }
    }
    QLIB_LOGERR("%s is not valid file system name.", szName ? szName : "(null)");
    return -1;
}
