// Builds one event record: the header, then the writer's program name, its
// user name and the four texts, back to back without terminators. Texts
// that would carry the record past its 16-bit length are shortened, the
// longest first and never inside a UTF-8 character, so an event with a huge
// argument is still recorded.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "../qorv_system_int.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

// The largest cut m such that the texts, each at most m bytes, fit cbRoom.
size_t FairCut(const size_t rgcb[4], size_t cbRoom)
{
    size_t lo = 0, hi = 0;
    for (int i = 0; i < 4; ++i) {
        hi = rgcb[i] > hi ? rgcb[i] : hi;
    }
    while (lo < hi) {
        size_t mid = lo + (hi - lo + 1) / 2;
        size_t total = 0;
        for (int i = 0; i < 4; ++i) {
            total += rgcb[i] < mid ? rgcb[i] : mid;
        }
        if (total <= cbRoom) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

} // namespace

int LogIRecordPack(char **ppRecord, int iLevel, uint32_t ulEventId, const char *szText1, const char *szText2,
                   const char *szText3, const char *szText4)
{
    std::string_view program = LogIProgramNameGet();
    std::string_view user = LogIUserNameGet();
    program = program.substr(0, SystemIUtf8Fit(program, 255));
    std::string_view texts[4] = {szText1 ? szText1 : "", szText2 ? szText2 : "", szText3 ? szText3 : "",
                                 szText4 ? szText4 : ""};

    size_t cbFixed = sizeof(QORVLOGRECORD) + program.size() + user.size();
    size_t rgcb[4], cbTexts = 0;
    for (int i = 0; i < 4; ++i) {
        rgcb[i] = texts[i].size();
        cbTexts += rgcb[i];
    }
    if (cbFixed + cbTexts > QORV_LOG_RECORD_MAX) {
        size_t cut = FairCut(rgcb, QORV_LOG_RECORD_MAX - cbFixed);
        for (int i = 0; i < 4; ++i) {
            texts[i] = texts[i].substr(0, SystemIUtf8Fit(texts[i], cut));
        }
    }

    size_t cbRecord = cbFixed;
    for (const std::string_view &t : texts) {
        cbRecord += t.size();
    }
    char *pRecord = static_cast<char *>(calloc(1, cbRecord));
    if (!pRecord) {
        *ppRecord = nullptr;
        return 0;
    }
    LogIPut16(pRecord, static_cast<uint16_t>(cbRecord));
    LogIPut16(pRecord + 2, static_cast<uint16_t>(iLevel));
    LogIPut32(pRecord + 4, static_cast<uint32_t>(time(nullptr)));
    LogIPut16(pRecord + 8, static_cast<uint16_t>(program.size()));
    LogIPut16(pRecord + 10, static_cast<uint16_t>(user.size()));
    LogIPut32(pRecord + 12, ulEventId);
    char *p = pRecord + sizeof(QORVLOGRECORD);
    memcpy(p, program.data(), program.size());
    p += program.size();
    memcpy(p, user.data(), user.size());
    p += user.size();
    for (size_t i = 0; i < 4; ++i) {
        LogIPut16(pRecord + 16 + 2 * i, static_cast<uint16_t>(texts[i].size()));
        memcpy(p, texts[i].data(), texts[i].size());
        p += texts[i].size();
    }
    *ppRecord = pRecord;
    return static_cast<int>(cbRecord);
}
