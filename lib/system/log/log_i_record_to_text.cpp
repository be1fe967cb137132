// One export line of a record: level, level name, local time, program,
// user and the event's sentence with its arguments. A record whose lengths
// do not fit inside it, or whose event has no sentence, gives no line.
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "qorv_log.h"
#include "qorv_log_int.h"

int LogIRecordToText(FILE *fp, const char *pRecord, const char *szLang, int cbRecord)
{
    constexpr int kFixed = static_cast<int>(sizeof(QORVLOGRECORD)) - 2;
    const int cbBody = cbRecord - 2;
    if (cbBody < kFixed) {
        return 0;
    }
    const int iLevel = LogIGet16(pRecord);
    const time_t tEvent = static_cast<time_t>(LogIGet32(pRecord + 2));
    const uint32_t ulEventId = LogIGet32(pRecord + 10);
    int rgcb[6] = {LogIGet16(pRecord + 6),  LogIGet16(pRecord + 8),  LogIGet16(pRecord + 14),
                   LogIGet16(pRecord + 16), LogIGet16(pRecord + 18), LogIGet16(pRecord + 20)};
    long cbStrings = 0;
    for (int cb : rgcb) {
        cbStrings += cb;
    }
    if (kFixed + cbStrings > cbBody) {
        return 0;
    }
    // Program, user and the four texts, as C texts.
    std::string fields[6];
    const char *p = pRecord + kFixed;
    for (int i = 0; i < 6; ++i) {
        fields[i].assign(p, static_cast<size_t>(rgcb[i]));
        fields[i].resize(fields[i].find('\0') == std::string::npos ? fields[i].size() : fields[i].find('\0'));
        p += rgcb[i];
    }
    char *szSentence = QORVLogEventTextGet(ulEventId, szLang, fields[2].c_str(), fields[3].c_str(), fields[4].c_str(),
                                           fields[5].c_str());
    if (!szSentence) {
        syslog(LOG_ERR,
               "Can not get the log szEvent id = %X, szLang = %s, szArg1 = [%s], szArg2 = [%s], szArg3 = [%s], "
               "szArg4 = [%s], szSource = %s",
               ulEventId, szLang, fields[2].c_str(), fields[3].c_str(), fields[4].c_str(), fields[5].c_str(),
               fields[0].c_str());
        return 0;
    }
    char szTime[32] = "";
    struct tm tmEvent;
    if (localtime_r(&tEvent, &tmEvent)) {
        (void)strftime(szTime, sizeof(szTime), "%Y/%m/%d %H:%M:%S", &tmEvent);
    }
    int ret = fprintf(fp, "%d\t%s\t%s\t%s\t%s\t%s\n", iLevel, LogILevelNameGet(iLevel, szLang), szTime,
                      fields[0].c_str(), fields[1].c_str(), szSentence);
    free(szSentence);
    return ret < 0 ? -1 : 1;
}
