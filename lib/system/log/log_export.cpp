// Shows a class's log as text: one line per record, oldest first, with the
// sentences of a language. The event-text cache is dropped afterwards.
#include "qlib_err.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

int QORVLogExport(int iClass, const char *szOutput, const char *szLang)
{
    if (!szOutput) {
        szOutput = "./output";
    }
    if (!szLang) {
        szLang = "enu";
    }
    if (!LogILangOk(szLang)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szLog[4096];
    if (QORVLogGet1(iClass, szLog, sizeof(szLog)) != 0) {
        return -1;
    }
    int ret = LogIExportFile(szLog, szOutput, szLang);
    QORVLogEventTextCacheFree();
    return ret;
}
