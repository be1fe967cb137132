// Keeps the updater's log small: a log above 10000 bytes is emptied at the
// start of a run.
#include <sys/stat.h>

#include "qlib_err.h"
#include "updater.h"

void UPDTLogTrim()
{
    struct stat st;
    if (stat(SZF_UPDATE_LOG, &st) == 0 && static_cast<uint64_t>(st.st_size) > 10000) {
        QLIBCErrorLogClear(SZF_UPDATE_LOG);
    }
}
