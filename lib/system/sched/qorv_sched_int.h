// What the schedule family shares inside: the check and the crontab line of
// a schedule record, the reader of such a line, the cron daemon's signal,
// and the packing and reading of power-schedule entries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "qorv_sched.h"

namespace qsched
{

// Bytes of a crontab line the reader takes, its NUL included.
constexpr int kLineSize = 1024;

// A command cron can run as one job: not empty, ended within the record's
// buffer, and free of control characters (a line feed would start a
// second job).
bool CommandOk(const char *szCommand, size_t cbMax);
// A whole crontab line the writers may store: tabs separate its fields,
// any other control character is refused.
bool LineOk(const char *szLine);

// True when a record may be written: a day among bits 0 to 6, hours and
// minute in range, a command cron runs as one job, and a line the reader
// takes whole.
bool RecordOk(const QORVSCHEDULE *pSched);
// RecordOk, logging "time or command error" under szFunc and setting 0x0D00
// when the record is refused.
bool CheckRecord(const QORVSCHEDULE *pSched, const char *szFunc);
// The crontab line of a checked record; false when it does not fit the
// line the reader takes.
bool FormatLine(const QORVSCHEDULE *pSched, std::string *pLine);
// What the reader found wrong with a line, for its log lines.
struct LineNotes {
    bool bEmptyField = false; // no hour or weekday field
    bool bHourFormat = false; // an hour field of no known form
    bool bHourRange = false;  // an hour out of 0 to 23
    std::string hours;        // the hour field
    std::vector<int> badDays; // weekday numbers ignored
};
// Reads a crontab line into *pSched (weekday mask, hours, minute, run
// count and the command up to its first blank) and notes what it ignores
// or refuses. 1, or -1 with the record untouched.
int ParseLine(const char *szLine, PQORVSCHEDULE pSched, LineNotes *pNotes);
// Logs the notes of a read under szFunc.
void LogLineNotes(const LineNotes &notes, const char *szFunc);

// Tells the cron daemon of a crontab change when its pid file is there; a
// failure is logged under szFunc and does not fail the change.
void HupCrond(const char *szFunc);

// "Power On schedule" (bOff 0) or "Power Off schedule".
const char *PowerSectionName(int bOff);
// The entry of a packed number: whole bytes, as the file's reader takes them.
QORVPOWERSCHEDULE PowerUnpack(long word);
// Reads at most nMax entries of a section from fp (positioned anywhere
// before its header). The count; -1 when the file ends before the section's
// header; -2 after a read error.
int PowerSectionRead(FILE *fp, int bOff, int nMax, PQORVPOWERSCHEDULE pEntries);

} // namespace qsched
