// The flag bit of a mount type name; other names have none.
#include <cstring>

#include "qorv_fs.h"
#include "qorv_fs_int.h"

int QORVFSTypeNameToFlag(const char *szType)
{
    if (!szType) {
        return 0;
    }
    for (int i = 0; i < FS_TYPE_COUNT; ++i) {
        if (strcmp(szType, fs::kTypeNames[i]) == 0) {
            return 1 << i;
        }
    }
    return 0;
}
