// The schedule family's shared pieces: the record check, the crontab line
// writer and reader, the cron daemon's signal and the power-schedule
// section reader.
#include "qorv_sched_int.h"

#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_proc.h"

namespace qsched
{

namespace
{

// The cast keeps isspace() defined for bytes above 0x7f. The set is the blanks scanf skips.
bool IsScanBlank(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// A decimal number as atoi() reads it (leading blanks, a sign, digits),
// held at the ends of int instead of overflowing. False when no digit
// follows: scanf's "%d" then matches nothing.
bool ReadInt(std::string_view &sv, int *pValue)
{
    size_t i = 0;
    while (i < sv.size() && IsScanBlank(sv[i])) {
        ++i;
    }
    bool bNegative = false;
    if (i < sv.size() && (sv[i] == '-' || sv[i] == '+')) {
        bNegative = sv[i] == '-';
        ++i;
    }
    size_t iDigits = i;
    long long value = 0;
    while (i < sv.size() && sv[i] >= '0' && sv[i] <= '9') {
        // Digits stop adding once the value passes INT_MAX, so long long holds at most INT_MAX *
        // 10 + 9. "4294967296" becomes 2147483647, and with a minus sign -2147483647.
        if (value <= INT_MAX) {
            value = value * 10 + (sv[i] - '0');
        }
        ++i;
    }
    if (i == iDigits) {
        return false;
    }
    if (value > INT_MAX) {
        value = INT_MAX;
    }
    *pValue = static_cast<int>(bNegative ? -value : value);
    // The view advances only on success; on failure it keeps its blanks and sign.
    sv.remove_prefix(i);
    return true;
}

// Like atoi(), text without a leading number gives 0; "x" and "" both read as 0.
int AtoiLike(std::string_view sv)
{
    int value = 0;
    return ReadInt(sv, &value) ? value : 0;
}

void SkipBlanks(std::string_view &sv)
{
    while (!sv.empty() && IsScanBlank(sv.front())) {
        sv.remove_prefix(1);
    }
}

// scanf's "%s": the next run of non-blank characters (empty when none).
std::string_view ReadWord(std::string_view &sv)
{
    // Only the first word is taken, so a field holding a blank ends at it.
    SkipBlanks(sv);
    size_t n = 0;
    while (n < sv.size() && !IsScanBlank(sv[n])) {
        ++n;
    }
    std::string_view word = sv.substr(0, n);
    sv.remove_prefix(n);
    return word;
}

// A literal of the line format; false when the text does not follow.
bool ReadLiteral(std::string_view &sv, std::string_view literal)
{
    SkipBlanks(sv);
    if (!sv.starts_with(literal)) {
        return false;
    }
    sv.remove_prefix(literal.size());
    return true;
}

// The line's fields as "%d\t%s\t*\t*\t%s\troot\t%s" scans them; fields
// after the first that does not match stay empty.
struct LineFields {
    bool bMinute = false;
    int minute = 0;
    std::string_view hours;
    std::string_view wdays;
    std::string_view command;
};

// For "30\t1-23/2\t*\t*\t1,3\troot\t/bin/x" this gives minute 30, hours "1-23/2", weekdays "1,3"
// and command "/bin/x". The two "*" fields and "root" must appear in that order, or the fields
// after them stay empty.
LineFields ScanFields(std::string_view sv)
{
    LineFields f;
    if (!ReadInt(sv, &f.minute)) {
        return f;
    }
    f.bMinute = true;
    f.hours = ReadWord(sv);
    if (f.hours.empty() || !ReadLiteral(sv, "*") || !ReadLiteral(sv, "*")) {
        return f;
    }
    f.wdays = ReadWord(sv);
    if (f.wdays.empty() || !ReadLiteral(sv, "root")) {
        return f;
    }
    f.command = ReadWord(sv);
    return f;
}

} // namespace

// A command is rejected when it is empty or has no NUL within cbMax bytes. Every control
// character, tab included, is refused, because a tab or line end would split the crontab line into
// other fields or lines.
bool CommandOk(const char *szCommand, size_t cbMax)
{
    if (!szCommand) {
        return false;
    }
    size_t cch = strnlen(szCommand, cbMax);
    if (cch == 0 || cch == cbMax) {
        return false;
    }
    for (size_t i = 0; i < cch; ++i) {
        unsigned char c = static_cast<unsigned char>(szCommand[i]);
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

// Tab is allowed as the field separator; any other control character or DEL fails. An empty line
// passes.
bool LineOk(const char *szLine)
{
    for (const char *p = szLine; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            return false;
        }
    }
    return true;
}

bool RecordOk(const QORVSCHEDULE *pSched)
{
    // The line is built only to prove it fits the reader's size, and is then dropped. The mask
    // needs a bit among its low seven, and the end hour may not precede the start hour.
    std::string line;
    return (pSched->iWdayMask & 0x7f) != 0 && pSched->iStartHour >= 0 && pSched->iStartHour <= 23 &&
           pSched->iEndHour >= 0 && pSched->iEndHour <= 23 && pSched->iEndHour >= pSched->iStartHour &&
           pSched->iHourInterval >= 0 && pSched->iHourInterval <= 23 && pSched->iMinute >= 0 && pSched->iMinute <= 59 &&
           CommandOk(pSched->szCommand, sizeof(pSched->szCommand)) && FormatLine(pSched, &line);
}

// The error code and the log line are set only when the record fails.
bool CheckRecord(const QORVSCHEDULE *pSched, const char *szFunc)
{
    if (RecordOk(pSched)) {
        return true;
    }
    QLIB_ERR_SET(ERR_BAD_PARAMETER);
    // The command may be unended or hold control characters: only what
    // ends within its buffer is shown, and syslog escapes the rest.
    syslog(LOG_ERR, "%s(%d): time or command error %d,%d,%d,%d,%.*s", szFunc, __LINE__, pSched->iStartHour,
           pSched->iMinute, pSched->iHourInterval, pSched->iEndHour,
           static_cast<int>(strnlen(pSched->szCommand, sizeof(pSched->szCommand))), pSched->szCommand);
    return false;
}

bool FormatLine(const QORVSCHEDULE *pSched, std::string *pLine)
{
    std::string wdays;
    // Other masks list their days 0 to 6 in order, and bits above 6 are ignored. Mask 0x0A gives
    // "1,3".
    if (pSched->iWdayMask == QORV_SCHED_EVERY_DAY) {
        wdays = "*";
    } else {
        for (int day = 0; day <= 6; ++day) {
            if (pSched->iWdayMask & (1 << day)) {
                if (!wdays.empty()) {
                    wdays += ',';
                }
                wdays += std::to_string(day);
            }
        }
    }
    std::string hours = std::to_string(pSched->iStartHour);
    // The range form is written only with an interval and two different hours. Start 1, end 23 and
    // interval 2 give "1-23/2". Interval 0 gives only "1", one run at the start hour.
    if (pSched->iHourInterval != 0 && pSched->iStartHour != pSched->iEndHour) {
        hours += '-' + std::to_string(pSched->iEndHour) + '/' + std::to_string(pSched->iHourInterval);
    }
    std::string line = std::to_string(pSched->iMinute) + '\t' + hours + "\t*\t*\t" + wdays + "\troot\t" +
                       std::string(pSched->szCommand, strnlen(pSched->szCommand, sizeof(pSched->szCommand)));
    // The reader takes lines of kLineSize bytes with their NUL: a longer
    // line could be written but never read back or found complete.
    if (line.size() >= static_cast<size_t>(kLineSize)) {
        return false;
    }
    *pLine = std::move(line);
    return true;
}

int ParseLine(const char *szLine, PQORVSCHEDULE pSched, LineNotes *pNotes)
{
    LineFields f = ScanFields(szLine);
    // An unread minute also leaves both fields empty, so it falls under the same note.
    if (f.hours.empty() || f.wdays.empty()) {
        pNotes->bEmptyField = true;
        return -1;
    }

    int wdayMask = 0;
    if (f.wdays == "*") {
        wdayMask = QORV_SCHED_EVERY_DAY;
    } else {
        std::string_view rest = f.wdays;
        // Items are split at commas, and empty items ("1,,3") are skipped. A day outside 0 to 7 is
        // noted but does not fail the line.
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view item = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (item.empty()) {
                continue;
            }
            int day = AtoiLike(item);
            if (day >= 0 && day <= 6) {
                wdayMask |= 1 << day;
            } else if (day != 7) {
                // 7 is Sunday a second time: 0 already names it.
                pNotes->badDays.push_back(day);
            }
        }
    }

    int start = 0, end = 0, interval = 0;
    pNotes->hours = f.hours;
    // The range form needs both '-' and '/'. "1-23" has no '/' and is longer than two characters,
    // so it fails the format check below.
    if (f.hours.find('-') != std::string_view::npos && f.hours.find('/') != std::string_view::npos) {
        std::string_view sv = f.hours;
        if (!ReadInt(sv, &start) || !ReadLiteral(sv, "-") || !ReadInt(sv, &end) || !ReadLiteral(sv, "/") ||
            !ReadInt(sv, &interval)) {
            pNotes->bHourFormat = true;
            return -1;
        }
    } else if (f.hours.size() > 2) {
        pNotes->bHourFormat = true;
        return -1;
    } else {
        start = end = AtoiLike(f.hours);
    }
    if (start < 0 || start > 23 || end < 0 || end > 23 || interval < 0 || interval > 23) {
        pNotes->bHourRange = true;
        return -1;
    }

    pSched->iWdayMask = wdayMask;
    pSched->iStartHour = start;
    pSched->iEndHour = end;
    pSched->iHourInterval = interval;
    pSched->iMinute = f.minute;
    // "1-23/2" runs (23 - 1) / 2 + 1 = 12 times; a single hour runs once.
    pSched->iRunCount = interval != 0 ? (end - start) / interval + 1 : 1;
    // The command is cut to one byte less than its buffer, and the copy includes the NUL.
    std::string command(f.command.substr(0, sizeof(pSched->szCommand) - 1));
    memcpy(pSched->szCommand, command.c_str(), command.size() + 1);
    return 1;
}

// Each noted problem gives one log line, and each bad weekday gives its own line.
void LogLineNotes(const LineNotes &notes, const char *szFunc)
{
    if (notes.bEmptyField) {
        syslog(LOG_ERR, "%s(%d): wday or hours field from /etc/crontab is empty ", szFunc, __LINE__);
    }
    for (int day : notes.badDays) {
        syslog(LOG_ERR, "%s(%d): wday field exceeded. : %d", szFunc, __LINE__, day);
    }
    if (notes.bHourFormat) {
        syslog(LOG_ERR, "%s(%d): hour field format error. : %s", szFunc, __LINE__, notes.hours.c_str());
    }
    if (notes.bHourRange) {
        syslog(LOG_ERR, "%s(%d): hour field exceeded. : ", szFunc, __LINE__);
    }
}

void HupCrond(const char *szFunc)
{
    struct stat st;
    // When no pid file exists as a regular file, nothing is signalled and nothing is logged.
    if (stat(QORV_CROND_PID_FILE, &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    if (QLIBCProcSignalByPidFile(QORV_CROND_PID_FILE, SIGHUP) != 0) {
        syslog(LOG_ERR, "%s (%d) Failed to hup crond", szFunc, __LINE__);
    }
}

// The writer and the reader both take the header text from here, so the two always match.
const char *PowerSectionName(int bOff)
{
    return bOff ? "Power Off schedule" : "Power On schedule";
}

QORVPOWERSCHEDULE PowerUnpack(long word)
{
    // The four bytes, from high to low, fill the record's members in their declaration order:
    // 25102110 gives 1, 0x7f, 7 and 30. No byte is masked to its field width.
    uint32_t u = static_cast<uint32_t>(word);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

int PowerSectionRead(FILE *fp, int bOff, int nMax, PQORVPOWERSCHEDULE pEntries)
{
    const char *szSection = PowerSectionName(bOff);
    char *szLine = nullptr;
    size_t cbAlloc = 0;
    ssize_t cch;
    bool bFound = false;
    while ((cch = getline(&szLine, &cbAlloc, fp)) >= 0) {
        // The length is held at INT_MAX for the int parameter; getline already gives the true
        // length.
        if (QLIBCFileMatchSection(szLine, static_cast<int>(std::min<ssize_t>(cch, INT_MAX)), szSection) == 1) {
            bFound = true;
            break;
        }
    }
    if (!bFound) {
        bool bFailed = ferror(fp) != 0;
        free(szLine);
        return bFailed ? -2 : -1;
    }
    int n = 0;
    // n is checked before getline, so no line past the nMax-th entry is read, and with nMax 0 the
    // array is never touched.
    while (n < nMax && (cch = getline(&szLine, &cbAlloc, fp)) >= 0) {
        // A blank line, an empty read or the next "[" header ends the section. Lines that start
        // with anything other than a digit are skipped.
        if (szLine[0] == '\n' || szLine[0] == '\0' || szLine[0] == '[') {
            break;
        }
        if (szLine[0] >= '0' && szLine[0] <= '9') {
            pEntries[n++] = PowerUnpack(AtoiLike(std::string_view(szLine, static_cast<size_t>(cch))));
        }
    }
    // An error on the stream returns -2 even after entries were stored, so a partial read is never
    // taken as the whole section.
    bool bFailed = ferror(fp) != 0;
    free(szLine);
    return bFailed ? -2 : n;
}

} // namespace qsched
