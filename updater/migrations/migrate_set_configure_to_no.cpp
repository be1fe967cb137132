// Marks the unit as not yet configured, so that the set-up wizard runs,
// unless it was installed from the web set-up or in a group installation,
// whose markers say the configuration was already made.
#include "migrations.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int MigrateSetConfigureToNo()
{
    if (QLIBCFileExist("/.WEBINST_OK") || QLIBCFileExist("/.GRINST_OK")) {
        return 0;
    }
    if (QLIBCINFOSetKeyValue("configured", "no") != 0) {
        QLIB_LOGERR("[%s] Failed to set 'configured' of /etc/qorvinfo.conf to no", "MigrateSetConfigureToNo");
        return -1;
    }
    QLIB_LOGERR("[%s] Success to set 'configured' of /etc/qorvinfo.conf to no", "MigrateSetConfigureToNo");
    return 0;
}
