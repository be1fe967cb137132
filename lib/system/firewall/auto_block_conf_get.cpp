// Reads the auto-block settings from "/etc/qorvinfo.conf" under the info
// lock held shared.
#include <cerrno>
#include <cstdlib>
#include <initializer_list>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

namespace
{

// A stored number: 0 when absent or not a number; a value above the
// largest, or a negative one, is the largest.
int32_t Setting(PQLIBSZHASH psh, const char *szKey, uint32_t ulMax)
{
    const char *szValue = QLIBCSzHashGetValue(psh, szKey);
    if (!szValue) {
        return 0;
    }
    // errno is cleared first because strtoll sets ERANGE only on overflow and leaves it alone
    // otherwise, so a stale ERANGE would wrongly force the largest value.
    errno = 0;
    // strtoll stops at the first non-digit and gives 0 when no digit leads, so "abc" reads as 0
    // and "12x" as 12.
    long long llValue = strtoll(szValue, nullptr, 10);
    // With a largest of 30, for example, "45" and "-3" both give 30, and so does a number past the
    // range of long long.
    if (errno == ERANGE || llValue < 0 || llValue > static_cast<long long>(ulMax)) {
        return static_cast<int32_t>(ulMax);
    }
    return static_cast<int32_t>(llValue);
}

} // namespace

int QORVAutoBlockConfGet(QORVAUTOBLOCKCONF *pConf)
{
    if (!pConf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzListOwner keys(QLIBCSzListAlloc(512));
    SzHashOwner values(QLIBCSzHashAlloc(512));
    if (!keys.p || !values.p) {
        QLIB_LOGERR("Out of memory!!");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    for (const char *szKey : {QORV_AUTOBLOCK_KEY_ATTEMPTS, QORV_AUTOBLOCK_KEY_MINUTES, QORV_AUTOBLOCK_KEY_DAYS}) {
        if (QLIBCSzListPush(&keys.p, szKey) < 0) {
            QLIB_LOGERR("Out of memory!!");
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
    }

    FirewallIFileLock lock(QLIB_LOCK_QORVINFO | QLIB_LOCK_SHARED, 5);
    if (!lock.held) {
        QLIB_LOGERR("QLIBCFileLock() failed!! file=[%s], qorverr=[0x%04X]", QLIB_INFO_FILE, QLIBCErrGet());
        return -1;
    }
    // A key that values lacks afterwards reads as 0 through Setting.
    if (QLIBCFileGetKeys(QLIB_INFO_FILE, keys.p, &values.p, "=") < 0) {
        QLIB_LOGERR("QLIBCFileGetKeys() failed!! szFile=[%s], qorverr=[0x%04X]", QLIB_INFO_FILE, QLIBCErrGet());
        return -1;
    }
    // pConf is written only after every step above succeeded, so a failing call leaves it as it
    // was.
    pConf->iAttempts = Setting(values.p, QORV_AUTOBLOCK_KEY_ATTEMPTS, QORV_AUTOBLOCK_ATTEMPTS_MAX);
    pConf->iMinutes = Setting(values.p, QORV_AUTOBLOCK_KEY_MINUTES, QORV_AUTOBLOCK_MINUTES_MAX);
    pConf->iExpireDays = Setting(values.p, QORV_AUTOBLOCK_KEY_DAYS, QORV_AUTOBLOCK_DAYS_MAX);
    return 0;
}
