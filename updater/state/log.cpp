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
    if (localtime_r(&now, &tmNow)) {
        strftime(szStamp, sizeof(szStamp), "%Y/%m/%d %H:%M:%S", &tmNow);
    }
    std::string line = std::string(szStamp) + "\t" + szText;
    QLIBCErrorLogSet(SZF_UPDATE_LOG, line.c_str());
}
