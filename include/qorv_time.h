// Time settings of the appliance: the NTP client and server settings (keys
// of "/etc/qorvinfo.conf" and the lines of "/etc/ntp.conf", with a restart
// of the NTP daemon), the time zone (the zone's file copied to
// "/etc/localtime", its short rule in "/etc/TZ", the clock file
// "/etc/sysconfig/clock" and the kernel's offset), and the local date and
// time as six numbers for the message templates.
//
// The NTP and zone writers hold the info lock exclusively for their whole
// run; the NTP reader takes it exclusively as well, the zone reader shared.
#pragma once

#include <cstdint>

// The NTP settings.
struct QORVNTPCONF {
    int32_t bRunClient;      // 1: the clock is set from an NTP server
    char szPeriod[10];       // update period of the client ("ntpdate_period")
    char szServer[64];       // NTP server
    char szServerBackup[64]; // second NTP server
    int32_t bRunServer;      // 1: other hosts may ask this one for the time
};

// The local date and time.
struct QORVDATETIME {
    int32_t year;  // four digits
    int32_t month; // 1 to 12
    int32_t day;   // of the month
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// Results of QORVNtpSetEx.
enum : int {
    QORV_NTP_OK = 1,
    QORV_NTP_FAIL = -1,       // a file change failed
    QORV_NTP_LOCAL_FAIL = -3, // the local clock's server line could not be set
    QORV_NTP_LOCK_FAIL = -4,  // the info lock was not obtained
};

// Reads the NTP settings. 1, or -1.
int QORVNtpGet(QORVNTPCONF *pConf);
// Writes the NTP settings and "/etc/ntp.conf" and restarts the NTP daemon.
// A null record is one of zeros (client and server off, empty texts).
// QORV_NTP_OK, or one of the failures above.
int QORVNtpSetEx(const QORVNTPCONF *pConf);
// The same as QORVNtpSetEx.
int QORVNtpSet(const QORVNTPCONF *pConf);
// In "/etc/ntp.conf": with a line, makes the first line containing szKey
// that line, or appends it; without one (null), deletes the first line
// containing szKey (none is no failure). 0, or -1.
int QORVTimeUpdateConf(const char *szKey, const char *szLine);

// The time zone's name into szZone of cbZone bytes; *pcbNeeded always gets
// the size the name needs (0 when none is set). A null buffer of size 0
// only asks that size. 0, or -1 (0x0100 when the buffer is too small).
int QORVZoneGet(char *szZone, int cbZone, int *pcbNeeded);
// *pbDST = 1 when "UTC" of the clock file is "true" (the zone keeps
// daylight-saving time), else 0. 0, or -1.
int QORVZoneIsDayLightSaving(int *pbDST);
// Makes szZone, a zone of "/usr/share/zoneinfo/Timezone/", the time zone.
// 1, or -1.
int QORVZoneSet(const char *szZone);

// The local date and time. 0, or -1.
int QORVTimeDateGet(QORVDATETIME *pDate);
