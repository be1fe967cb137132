// Writes one section of the power schedule and keeps the other. The new
// file goes to a temporary file beside "/etc/power_sched.conf", is synced
// and renamed over it, so a failed write leaves the old schedule whole.
// A section holds at most 100 entries, as many as the reader takes: more
// would be lost the next time the other section is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_sched_int.h"

namespace
{

// Reads the section that is kept: a file or section that is not there
// holds no entries, while a file that cannot be read fails the change
// rather than losing what it holds.
int ReadKept(int bOff, QORVPOWERSCHEDULE *pEntries, struct stat *pst, bool *pbExists)
{
    FilePtr fp(fopen(QORV_POWER_SCHED_FILE, "re"));
    if (!fp) {
        if (errno == ENOENT) {
            *pbExists = false;
            return 0;
        }
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    *pbExists = true;
    if (fstat(fileno(fp.get()), pst) != 0) {
        QLIB_ERR_SET(ERR_STAT);
        return -1;
    }
    int n = qsched::PowerSectionRead(fp.get(), bOff, QORV_POWER_SCHED_MAX, pEntries);
    if (n == -1) {
        return 0;
    }
    if (n < 0) {
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return n;
}

} // namespace

int QORVPowerScheduleSet(int bOff, int nEntries, const QORVPOWERSCHEDULE *pEntries)
{
    if (nEntries < 0 || nEntries > QORV_POWER_SCHED_MAX || (nEntries > 0 && !pEntries)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        QLIB_LOGERR("Bad power schedule: %d entries", nEntries);
        return -1;
    }
    for (int i = 0; i < nEntries; ++i) {
        if (pEntries[i].ucHour > 23 || pEntries[i].ucMinute > 59) {
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            QLIB_LOGERR("Bad power schedule entry %d: %02u:%02u", i, pEntries[i].ucHour, pEntries[i].ucMinute);
            return -1;
        }
    }

    bOff = bOff ? 1 : 0;
    QORVPOWERSCHEDULE rgKept[QORV_POWER_SCHED_MAX];
    struct stat stOld = {};
    bool bExists = false;
    int nKept = ReadKept(!bOff, rgKept, &stOld, &bExists);
    if (nKept < 0) {
        QLIB_LOGERR("Failed to read %s [0x%04X]", QORV_POWER_SCHED_FILE, QLIBCErrGet());
        return -1;
    }

    std::string tmpl = std::string(QORV_POWER_SCHED_FILE) + ".XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("Failed to create %s (%m)", tmpl.c_str());
        return -1;
    }
    // The stream owns the descriptor; the guard removes the temporary
    // unless it was renamed into place.
    TempFile tmp(tmpl, QORV_POWER_SCHED_FILE);
    FilePtr out(fdopen(fd, "w"));
    if (!out) {
        close(fd);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    const QORVPOWERSCHEDULE *pOn = bOff ? rgKept : pEntries;
    const QORVPOWERSCHEDULE *pOff = bOff ? pEntries : rgKept;
    int nOn = bOff ? nKept : nEntries;
    int nOff = bOff ? nEntries : nKept;
    if (PowerSchedISectionWrite(out.get(), 0, nOn, pOn) != 0 ||
        PowerSchedISectionWrite(out.get(), 1, nOff, pOff) != 0) {
        QLIB_LOGERR("Failed to write %s (%m)", tmp.path.c_str());
        return -1;
    }
    mode_t mode = bExists ? (stOld.st_mode & 07777) : 0644;
    bool bOk = fflush(out.get()) == 0 && fsync(fd) == 0 && fchmod(fd, mode) == 0 &&
               (!bExists || fchown(fd, stOld.st_uid, stOld.st_gid) == 0);
    if (fclose(out.release()) != 0 || !bOk) {
        QLIB_ERR_SET(ERR_WRITE);
        QLIB_LOGERR("Failed to write %s (%m)", tmp.path.c_str());
        return -1;
    }
    if (rename(tmp.path.c_str(), QORV_POWER_SCHED_FILE) != 0) {
        QLIB_ERR_SET(ERR_RENAME);
        QLIB_LOGERR("Failed to rename %s to %s (%m)", tmp.path.c_str(), QORV_POWER_SCHED_FILE);
        return -1;
    }
    tmp.committed = true;
    return nOn + nOff;
}
