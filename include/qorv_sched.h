// Timed jobs and board settings: command schedules as lines of
// "/etc/crontab" (the cron daemon is told by SIGHUP), the automatic
// power-on and power-off schedule "/etc/power_sched.conf", the BIOS
// device's answer whether the board powers on by schedule, the hardware
// daemon's signal and the fan speed type of the internal fans or of an
// expansion box.
//
// No lock file guards these files: the callers serialise their changes.
#pragma once

#include <cstdint>
#include <cstdio>

#define QORV_CRONTAB_FILE "/etc/crontab"
#define QORV_CROND_PID_FILE "/var/run/crond.pid"
#define QORV_POWER_SCHED_FILE "/etc/power_sched.conf"
#define QORV_BIOS_DEVICE "/dev/qorvbios"
#define QORV_DAZEV_PID_FILE "/var/run/dazev.pid"

// Weekday mask of every day (bit d for day d, 0 Sunday to 6 Saturday).
enum : int { QORV_SCHED_EVERY_DAY = 127 };

// One schedule of a command; the caller allocates it.
struct QORVSCHEDULE {
    int32_t iWdayMask;     // bit d for day d; 127 every day
    int32_t iStartHour;    // 0 to 23
    int32_t iHourInterval; // 0 to 23; 0 runs once a day
    int32_t iEndHour;      // 0 to 23, not before the start hour
    int32_t iMinute;       // 0 to 59
    int32_t iRunCount;     // set by a read: runs a day
    char szCommand[1024];
};
typedef QORVSCHEDULE *PQORVSCHEDULE;

// Reads the first crontab line holding the command. 1 when read, 0 with
// 0x2000 when no line holds it, -1 on failure.
int QORVScheduleGet(const char *szCommand, PQORVSCHEDULE pSched);
// Checks the record and writes its line: appended with bAdd 1, else in
// place of the command's line (appended when it has none). The cron daemon
// is signalled by QORVScheduleSet, not by QORVScheduleSetNoHup. 0 or -1.
int QORVScheduleSet(const QORVSCHEDULE *pSched, int bAdd);
int QORVScheduleSetNoHup(const QORVSCHEDULE *pSched, int bAdd);
// Removes the command's line and signals the cron daemon. 0 or -1.
int QORVScheduleRemove(const char *szCommand);
// Puts szLine in place of the first line holding the command (appends it
// when none does), or removes that line when szLine is null; sets the
// crontab's mode to 0644 and, with bHup 1, signals the cron daemon. 0 or -1.
int QORVUpdateCrontab(const char *szCommand, const char *szLine, int bHup);

// The power schedule: at most this many entries a section.
enum : int { QORV_POWER_SCHED_MAX = 100 };

// One power-schedule entry.
struct QORVPOWERSCHEDULE {
    uint8_t ucEnabled;  // 0 or 1
    uint8_t ucWdayMask; // bit d for day d
    uint8_t ucHour;     // 0 to 23
    uint8_t ucMinute;   // 0 to 59
};
typedef QORVPOWERSCHEDULE *PQORVPOWERSCHEDULE;

// Fields of a packed entry (PowerSchedIEntryPack).
enum : int {
    QORV_POWER_FIELD_ENABLED = 0, // bit 24
    QORV_POWER_FIELD_WDAY = 1,    // bits 16 to 22
    QORV_POWER_FIELD_HOUR = 2,    // bits 8 to 12
    QORV_POWER_FIELD_MINUTE = 3,  // bits 0 to 5
};

// Writes the power-on (bOff 0) or power-off section from the entries and
// keeps the other one. The entries of both sections, or -1.
int QORVPowerScheduleSet(int bOff, int nEntries, const QORVPOWERSCHEDULE *pEntries);
// Reads at most nMax entries of a section. Their number, or -1.
int QORVPowerScheduleGet(int bOff, int nMax, PQORVPOWERSCHEDULE pEntries);
// Sets one field of a packed entry; unknown fields change nothing.
void PowerSchedIEntryPack(uint32_t *pWord, int field, int value);
// Writes one section's header and its packed lines. 0, or -1 with 0x0B00.
int PowerSchedISectionWrite(FILE *fp, int bOff, int nEntries, const QORVPOWERSCHEDULE *pEntries);

// The BIOS device's request: {query number, answer the device fills}.
enum : unsigned long { QORV_BIOS_REQ_QUERY = 0xc0084b17UL };
enum : int { QORV_BIOS_QUERY_AUTO_POWERON = 3 };
struct QORVBIOSQUERY {
    int32_t iQuery;
    int32_t iAnswer;
};

// 1 when the model supports automatic power-on and the BIOS confirms it.
int QORVAutoPowerOnIsSupported();
// The device's answer to a query; 0 for query -1 or when it cannot be asked.
int QORVBiosAutoPowerOnQuery(int nQuery);
// "/dev/qorvbios" opened read-write: the descriptor, or -1 (errno set).
int QORVBiosDevOpen();

// Sends a signal to the hardware daemon. 0 (also when no daemon is
// recorded), or -1 when it cannot be sent.
int QORVDazevSignalSend(int nSignal);

// Signals that tell the hardware daemon of a fan change.
enum : int {
    QORV_DAZEV_SIG_FAN_INTERNAL = 46,
    QORV_DAZEV_SIG_FAN_EBOX = 48,
};
// Fan tables of FanTypeTableKind.
enum : int {
    QORV_FAN_TABLE_NONE = 0,
    QORV_FAN_TABLE_INTERNAL = 1,
    QORV_FAN_TABLE_EBOX = 2,
    QORV_FAN_TABLE_THIRD = 3,
};
// The fan-table kind of this model: 0 the dual-mode key cannot be read, 1
// no dual-mode setting, 2 dual mode "no", 3 and 4 the two model groups.
int QORVExternalFanTypeCheck();
// The fan table of a fan type (0 to 2 internal, 3 and 4 expansion box, 5
// the third table), 0 for any other type.
int FanTypeTableKind(int nType);
// Writes the speed text of a fan type and signals the hardware daemon.
// 0 or -1.
int QORVExternalFanConfigTypeSet(int nType);
