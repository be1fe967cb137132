// Copies the folder from which PHP scripts may run programs out of the old
// "php.ini" into the PHP user settings. Once "php.ini" is gone (an earlier
// walk deleted it) the folder the user settings already name stays.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

int UpdatePHPUserSettingSafeModeExecDir()
{
    const char *szKey = "safe_mode_exec_dir";
    int ret = 0;
    struct stat st;
    std::string strKept;
    if (stat(SZF_PHP_INI, &st) != 0 && errno == ENOENT && MIGRGetKeyValue(SZF_PHP_USER_SETTING, szKey, strKept) > 0) {
        QLIB_LOGERR("%s, err: %d", "UpdatePHPUserSettingSafeModeExecDir", ret);
        return ret;
    }
    char szValue[4096] = "";
    const char *szDir = szValue;
    if (QLIBCFileGetKeyValue(SZF_PHP_INI, szKey, szValue, sizeof(szValue), 0) <= 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szKey=[%s], qorverr=[0x%04X %s:%d]", szKey, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        szDir = "/usr/qorv/bin";
    }
    if (QLIBCFileSetKeyValue(SZF_PHP_USER_SETTING, szKey, szDir, "%s = %s\n") < 0) {
        QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X %s:%d]", szKey, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", "UpdatePHPUserSettingSafeModeExecDir", ret);
    return ret;
}
