// Writes the auto-block settings that changed into "/etc/qorvinfo.conf"
// under the info lock held exclusively, and reloads the FTP server, which
// applies them, while the lock is still held.
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qorv_firewall.h"
#include "qorv_firewall_int.h"

int QORVAutoBlockConfSet(const QORVAUTOBLOCKCONF *pConf)
{
    if (!pConf) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    SzHashOwner changed(QLIBCSzHashAlloc(512));
    if (!changed.p) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    QORVAUTOBLOCKCONF stored = {};
    if (QORVAutoBlockConfGet(&stored) != 0) {
        QLIB_LOGERR("Fail to get original auto block configuration from /etc/qorvinfo.conf, qorverr=[0x%04X]",
                    QLIBCErrGet());
        return -1;
    }
    const struct {
        const char *szKey;
        int32_t iNew, iOld;
    } rgField[] = {
        {QORV_AUTOBLOCK_KEY_ATTEMPTS, pConf->iAttempts, stored.iAttempts},
        {QORV_AUTOBLOCK_KEY_MINUTES, pConf->iMinutes, stored.iMinutes},
        {QORV_AUTOBLOCK_KEY_DAYS, pConf->iExpireDays, stored.iExpireDays},
    };
    for (const auto &field : rgField) {
        if (field.iNew != field.iOld &&
            QLIBCSzHashSetValue(&changed.p, field.szKey, std::to_string(field.iNew).c_str()) < 0) {
            return -1;
        }
    }

    FirewallIFileLock lock(QLIB_LOCK_QORVINFO | QLIB_LOCK_EXCLUSIVE, 5);
    if (!lock.held) {
        QLIB_LOGERR("QLIBCFileLock() failed!! file=[%s], qorverr=[0x%04X]", QLIB_INFO_FILE, QLIBCErrGet());
        return -1;
    }
    // Nothing changed: the file is left as it is.
    if (changed.p->nItem > 0 && QLIBCFileSetKeys(QLIB_INFO_FILE, changed.p, nullptr, QLIB_INFO_FORMAT) < 0) {
        QLIB_LOGERR("QLIBCFileSetKeys() failed!! szFile=[%s], qorverr=[0x%04X]", QLIB_INFO_FILE, QLIBCErrGet());
        return -1;
    }
    (void)AutoBlockIServiceReload();
    return 0;
}
