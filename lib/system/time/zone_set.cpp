// Makes a zone of "/usr/share/zoneinfo/Timezone/" the appliance's time zone:
// its file becomes "/etc/localtime", its name the setting "timezone", its
// short rule from "tzlist" the line of "/etc/TZ", and the clock file
// "/etc/sysconfig/clock" names it with its daylight-saving flag; then the
// process and the kernel take the new zone. The info lock is held
// exclusively throughout.
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qorv_time.h"
#include "qorv_time_int.h"

namespace
{

// A name of the zone folder: never a way out of it ("../../shadow" would
// copy a root-only file to the world-readable "/etc/localtime") and never a
// line break into the files it is written to.
bool IsZoneName(const char *szZone)
{
    return szZone[0] != '/' && !strstr(szZone, "..") && !qtime::HasControl(szZone);
}

// Writes "/etc/TZ" whole through a temporary file beside it. A failure is
// logged and leaves the old file; the zone change goes on without it.
void WriteShortZone(const char *szRule)
{
    char szTmp[] = QORV_TZ_FILE ".XXXXXX";
    int fd = mkostemp(szTmp, O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    FILE *fp = fdopen(fd, "w");
    if (!fp) {
        close(fd);
        unlink(szTmp);
        return;
    }
    bool ok = fprintf(fp, "%s\n", szRule) >= 0;
    if (fflush(fp) != 0) {
        syslog(LOG_ERR, "%s(%d): fflush failed", __func__, __LINE__);
        ok = false;
    } else if (fsync(fileno(fp)) != 0) {
        syslog(LOG_ERR, "%s(%d): fsync failed", __func__, __LINE__);
        ok = false;
    }
    ok = fchmod(fileno(fp), 0644) == 0 && ok;
    if (fclose(fp) != 0) {
        syslog(LOG_ERR, "%s(%d): fclose failed", __func__, __LINE__);
        ok = false;
    }
    if (!ok || rename(szTmp, QORV_TZ_FILE) != 0) {
        unlink(szTmp);
    }
}

// Writes the clock file's temporary copy; 0, or -1 with the temporary file
// removed.
int WriteClockTmp(const char *szZone, bool bDaylight)
{
    // A file left at the fixed name, or a link planted there, is replaced,
    // never written through.
    unlink(QORV_CLOCK_TMP);
    int fd = open(QORV_CLOCK_TMP, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    FILE *fp = fd < 0 ? nullptr : fdopen(fd, "w");
    if (!fp) {
        if (fd >= 0) {
            close(fd);
            unlink(QORV_CLOCK_TMP);
        }
        syslog(LOG_ERR, "%s(%d): fopen SZF_CLOCK_TMP failed", __func__, __LINE__);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    bool ok =
        fprintf(fp, bDaylight ? "ZONE=Timezone/%s\nUTC=true\nARC=false\n" : "ZONE=Timezone/%s\nUTC=false\nARC=false\n",
                szZone) >= 0;
    if (!ok || fflush(fp) != 0) {
        syslog(LOG_ERR, "%s(%d): fflush failed", __func__, __LINE__);
        QLIB_ERR_SET(ERR_WRITE);
        ok = false;
    } else if (fsync(fileno(fp)) != 0) {
        syslog(LOG_ERR, "%s(%d): fsync failed", __func__, __LINE__);
        QLIB_ERR_SET(ERR_WRITE);
        ok = false;
    }
    if (fclose(fp) != 0 && ok) {
        syslog(LOG_ERR, "%s(%d): fclose failed", __func__, __LINE__);
        QLIB_ERR_SET(ERR_WRITE);
        ok = false;
    }
    if (!ok) {
        unlink(QORV_CLOCK_TMP);
        return -1;
    }
    return 0;
}

} // namespace

int QORVZoneSet(const char *szZone)
{
    qtime::InfoLock lock(true);
    if (!lock.Held()) {
        syslog(LOG_ERR, "%s(%d): lock file failed", __func__, __LINE__);
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    if (!szZone) {
        syslog(LOG_ERR, "%s(%d): szZone input null", __func__, __LINE__);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string szZoneFile = std::string(QORV_ZONE_DIR) + szZone;
    struct stat st;
    if (!IsZoneName(szZone) || szZoneFile.size() >= 256 || stat(szZoneFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        syslog(LOG_ERR, "%s(%d): stat [%s] failed", __func__, __LINE__, szZoneFile.c_str());
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }

    if (QLIBCProcExec("/bin/cp", "-f", szZoneFile.c_str(), QORV_LOCALTIME) != 0) {
        std::string cmd = "/bin/cp -f " + szZoneFile + " " QORV_LOCALTIME;
        syslog(LOG_ERR, "%s(%d): call system[%s] failed", __func__, __LINE__, cmd.c_str());
        QLIB_ERR_SET(ERR_EXTERNAL);
        return -1;
    }
    if (QLIBCFileSetKeyValue(QLIB_INFO_FILE, "timezone", szZone, QLIB_INFO_FORMAT) != 1) {
        syslog(LOG_ERR, "%s(%d): set key value failed for timezone [%s]", __func__, __LINE__, szZone);
    }
    char szRule[80] = "";
    if (QLIBCFileGetKeyValue(QORV_ZONE_LIST, szZone, szRule, sizeof(szRule), 0) > 0) {
        WriteShortZone(szRule);
    } else {
        syslog(LOG_ERR, "%s (%d) Failed to get the short zone [%s] from [%s]", __FILE_NAME__, __LINE__, szZone,
               QORV_ZONE_LIST);
    }

    // The system's time-zone routines read the new "/etc/localtime" now, so
    // the clock file carries the new zone's daylight-saving flag, not the
    // one of the zone being replaced.
    qtime::ReloadZone();
    if (WriteClockTmp(szZone, daylight == 1) != 0) {
        return -1;
    }
    if (rename(QORV_CLOCK_TMP, QORV_CLOCK_FILE) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        unlink(QORV_CLOCK_TMP);
        return -1;
    }
    if (PLATSetTimeZone(static_cast<int>(timezone / 60), 0) != 0) {
        syslog(LOG_ERR, "%s(%d): settimeofday failed: %m", __func__, __LINE__);
    }
    return 1;
}
