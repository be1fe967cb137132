// The byte order of a system: an old system's root says it in its
// "endian" file; without that the platform name decides, and with neither
// the question is about the running system.
#include <string>

#include "qlib_err.h"
#include "qorv_sysfacts.h"
#include "qorv_sysfacts_int.h"

int QORVSystemEndianGet(const char *szRoot, const char *szPlatform)
{
    int endian = -1;
    if (szRoot) {
        std::string word;
        if (SysIReadRootFact(QORV_SYSTEM_ENDIAN_FILE, szRoot, "endian", 64, &word) == 0) {
            if (word == "big") {
                endian = QORV_ENDIAN_BIG;
            } else if (word == "little") {
                endian = QORV_ENDIAN_LITTLE;
            } else {
                QLIB_LOGERR("unknown endian word [%s]", word.c_str());
                QLIB_ERR_SET(ERR_BAD_FORMAT);
            }
        }
    } else if (!szPlatform) {
        // The running system is little-endian.
        return QORV_ENDIAN_LITTLE;
    }
    if (szPlatform && endian < 0) {
        endian = SysIPlatformHasPrefix(szPlatform, gSysIBigEndianPlatforms) ? QORV_ENDIAN_BIG : QORV_ENDIAN_LITTLE;
    }
    return endian;
}
