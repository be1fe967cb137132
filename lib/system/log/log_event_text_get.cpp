// The sentence of an event in a language with its arguments in place:
// "@1" to "@4" (the first of each) stand for the event's texts; an empty
// text leaves its placeholder as it is.
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_str.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

char *QORVLogEventTextGet(uint32_t ulEventId, const char *szLang, const char *szText1, const char *szText2,
                          const char *szText3, const char *szText4)
{
    if (!LogILangOk(szLang)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    const char *szText = LogIEventTextLookup(ulEventId, szLang);
    if (!szText || !szText[0]) {
        return nullptr;
    }
    const char *rgszArg[4] = {szText1, szText2, szText3, szText4};
    size_t cb = strlen(szText) + 1;
    for (const char *szArg : rgszArg) {
        cb += szArg ? strlen(szArg) : 0;
    }
    char *szSentence = static_cast<char *>(malloc(cb));
    if (!szSentence) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    memcpy(szSentence, szText, strlen(szText) + 1);
    const char *rgszMark[4] = {"@1", "@2", "@3", "@4"};
    for (int i = 0; i < 4; ++i) {
        if (rgszArg[i] && rgszArg[i][0]) {
            (void)QLIBCStrReplace(szSentence, rgszMark[i], rgszArg[i], nullptr, cb);
        }
    }
    return szSentence;
}
