// Whether the notification filter lets a channel carry an event: the tag's
// value in the filter file names the channels allowed. A missing default
// filter is first made by the notification tool from the stored settings.
#include <cstring>
#include <vector>

#include "qlib_file.h"
#include "qlib_proc.h"
#include "qorv_sysnotify.h"

int QORVSysNotifyFilterMatch(const char *szTag, const char *szChannel, const char *szFilterFile)
{
    if (!szTag || !szChannel || !szFilterFile) {
        return 0;
    }
    if (strcmp(szFilterFile, QORV_NOTIFY_FILTER_FILE) == 0 && QLIBCFileExist(QORV_NOTIFY_FILTER_FILE) != 1) {
        // A fixed command line: nothing of it comes from outside.
        (void)QLIBCProcSystem(QORV_NOTIFY_UTILS " --sync_setting");
    }
    std::vector<char> value(4096, '\0');
    if (QLIBCFileGetKeyValue(szFilterFile, szTag, value.data(), static_cast<int>(value.size()), 0) <= 0 ||
        value[0] == '\0') {
        return 0;
    }
    return strstr(value.data(), szChannel) ? 1 : 0;
}
