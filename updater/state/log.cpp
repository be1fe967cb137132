// Appends one dated line ("%Y/%m/%d %H:%M:%S", a TAB, the text) to the
// updater's log, synced to disk so it survives a power loss mid-update.
#include <ctime>
#include <string>

#include "qlib_err.h"
#include "updater.h"

void UPDTLog(const char *szText)
{
    if (!szText) {
        return;
    }
    char szStamp[64] = "";
    time_t now = time(nullptr);
    struct tm tmNow;
    // A stamp that could not be made leaves the line undated rather than
    // carrying whatever strftime() left in the buffer.
    if (!localtime_r(&now, &tmNow) || strftime(szStamp, sizeof(szStamp), "%Y/%m/%d %H:%M:%S", &tmNow) == 0) {
        szStamp[0] = '\0';
    }
    std::string line = std::string(szStamp) + "\t" + szText;
    QLIBCErrorLogSet(SZF_UPDATE_LOG, line.c_str());
}
