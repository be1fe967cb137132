// Deletes the old global PHP configuration once the earlier rows of the
// walk have moved its settings into the PHP user settings. Runs on every
// start: a file already gone is success.
#include <unistd.h>

#include <cerrno>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"

int UpdateUnlinkOldPHPConf()
{
    int ret = 0;
    if (unlink(SZF_PHP_INI) != 0 && errno != ENOENT) {
        QLIB_LOGERR("Failed to remove /usr/qorv/etc/php.ini, errno=(%m)");
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdateUnlinkOldPHPConf", ret);
    return ret;
}
