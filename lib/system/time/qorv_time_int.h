// What the time family shares inside: its files and the hold of the info
// lock that its readers and writers keep for their whole run.
#pragma once

#include <cstdint>

#define QORV_NTP_CONF "/etc/ntp.conf"
#define QORV_NTPD_SCRIPT "/usr/qorv/etc/rc.d/S23ntpd.sh"
#define QORV_ZONE_DIR "/usr/share/zoneinfo/Timezone/"
#define QORV_ZONE_LIST "/usr/share/zoneinfo/Timezone/tzlist"
#define QORV_LOCALTIME "/etc/localtime"
#define QORV_TZ_FILE "/etc/TZ"
#define QORV_CLOCK_FILE "/etc/sysconfig/clock"
#define QORV_CLOCK_TMP "/etc/sysconfig/clock.tmp"

namespace qtime
{

// The info lock held, exclusive or shared, waiting up to 5 seconds. Given
// back at the latest when the guard ends; Release() reports the unlock.
class InfoLock
{
  public:
    explicit InfoLock(bool bExclusive);
    ~InfoLock();
    InfoLock(const InfoLock &) = delete;
    InfoLock &operator=(const InfoLock &) = delete;
    bool Held() const { return held_; }
    // 0, or -1 when the lock could not be given back (0x0500).
    int Release();

  private:
    bool held_;
};

// True when the text has a blank or a control character (tab, line feed,
// DEL, ...): such a text would add lines or words to a configuration line.
bool HasBlankOrControl(const char *szText);
bool HasControl(const char *szText);

// Makes the system's time-zone routines read the zone again (tzset), also
// when "/etc/localtime" was rewritten in place within the same second.
void ReloadZone();

} // namespace qtime
