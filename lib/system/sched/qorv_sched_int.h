// What the schedule family shares inside: the check and the crontab line of
// a schedule record, the reader of such a line, the cron daemon's signal,
// and the packing and reading of power-schedule entries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

// Checks a record before it is written; logs "time or command error" under
// szFunc and sets 0x0D00 when it is refused. True when it may be written.
bool CheckRecord(const QORVSCHEDULE *pSched, const char *szFunc);
// The crontab line of a checked record; false when it does not fit the
// line the reader takes.
bool FormatLine(const QORVSCHEDULE *pSched, std::string *pLine);
// Reads a crontab line into *pSched (weekday mask, hours, minute, run
// count and the command up to its first blank); logs under szFunc what it
// refuses. 1, or -1 with the record untouched.
int ParseLine(const char *szLine, PQORVSCHEDULE pSched, const char *szFunc);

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
