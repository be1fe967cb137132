// Shared pieces of the time family: the info lock guard and the checks of
// the texts that go into configuration lines.
#include "qorv_time_int.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "qlib_lock.h"

namespace qtime
{

InfoLock::InfoLock(bool bExclusive)
    : held_(QLIBCFileLock(QLIB_LOCK_QORVINFO | (bExclusive ? QLIB_LOCK_EXCLUSIVE : QLIB_LOCK_SHARED), 5) == 0)
{
}

InfoLock::~InfoLock()
{
    Release();
}

int InfoLock::Release()
{
    if (!held_) {
        return 0;
    }
    held_ = false;
    return QLIBCFileUnlock(QLIB_LOCK_QORVINFO) == 0 ? 0 : -1;
}

bool HasControl(const char *szText)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szText); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) {
            return true;
        }
    }
    return false;
}

bool HasBlankOrControl(const char *szText)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szText); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7F) {
            return true;
        }
    }
    return false;
}

void ReloadZone()
{
    // The C library keeps a zone file it has read while the file's inode and
    // its time stamp in whole seconds stay the same, and the zone's file is
    // copied over "/etc/localtime" in place. A rule that names no file, read
    // in between, makes it read the file anew.
    const char *szTZ = getenv("TZ");
    bool bHadTZ = szTZ != nullptr;
    std::string tz = bHadTZ ? szTZ : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    if (bHadTZ) {
        setenv("TZ", tz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace qtime
