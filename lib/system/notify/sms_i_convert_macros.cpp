// Puts the appliance's facts and the caller's values into an SMS work
// file, then makes it one line: blanks become the provider's separator and
// line ends go.
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_notify_int.h"

int SmsIConvertMacros(const char *szFile, PQLIBSZHASH *ppshMacros, const char *szSepChar)
{
    if (!szFile || !ppshMacros || !*ppshMacros || !szSepChar) {
        QLIB_LOGERR("Bad parameter.");
        return -1;
    }
    if (NotifyISystemMacrosSet(ppshMacros, false) != 0) {
        return -1;
    }
    int ret = NotifyIMacrosReplace(szFile, *ppshMacros);
    if (ret == -2) {
        QLIB_LOGERR("Failed to malloc for list.");
    }
    if (ret != 0) {
        return -1;
    }
    if (QLIBCFileReplaceSubStr(szFile, " ", szSepChar) < 0 || QLIBCFileReplaceSubStr(szFile, "\r", "") < 0 ||
        QLIBCFileReplaceSubStr(szFile, "\n", "") < 0) {
        return -1;
    }
    return 0;
}
