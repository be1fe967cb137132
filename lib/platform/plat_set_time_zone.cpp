// Sets the kernel's time zone (minutes west of UTC and the daylight-saving
// type), as settimeofday() without a time does. The kernel keeps one zone
// for the whole machine, which no namespace covers: where the clock is this
// machine's own, the emulation's folder "<root>/clock" exists and the zone
// is written to its file "timezone" as "<minutes west> <type>" instead.
// Fault op "settz" in that folder fails the call with its errno.
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <string>

#include "plat_emu.h"
#include "platform.h"

int PLATSetTimeZone(int minutesWest, int dstTime)
{
    std::string szDir = std::string(PLAT_EMU_ROOT) + "/clock";
    struct stat st;
    if (stat(szDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        struct timezone tz;
        tz.tz_minuteswest = minutesWest;
        tz.tz_dsttime = dstTime;
        return settimeofday(nullptr, &tz);
    }
    if (int err = plat::NextFault(szDir, "settz")) {
        errno = err;
        return -1;
    }
    if (!plat::WriteText(szDir + "/timezone", std::to_string(minutesWest) + " " + std::to_string(dstTime) + "\n")) {
        errno = EIO;
        return -1;
    }
    return 0;
}
