// The key that names a device in the progress files of mkfs and resize2fs:
// the path after "/dev/" with every '/' turned into '.'. Other paths use
// the whole path without its leading '/', turned the same way.
#include <algorithm>
#include <string>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_fs.h"

int QORVFSProgressKeyGet(const char *szDevPath, char *szKey, size_t cbKey)
{
    if (!szDevPath || !szKey || cbKey < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string key = storage::WithoutDev(szDevPath);
    key.erase(0, key.find_first_not_of('/') == std::string::npos ? key.size() : key.find_first_not_of('/'));
    std::replace(key.begin(), key.end(), '/', '.');
    return storage::CopyOut(key, szKey, cbKey);
}
