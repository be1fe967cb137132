// Moves the PHP settings of older releases into the PHP user settings:
// register_globals and the cache switch from the info file, open_basedir
// from the old "php.ini". Each setting is written even when another
// failed. Once "php.ini" is gone (an earlier walk deleted it) the
// open_basedir already in the user settings is the one in force and stays:
// writing the missing file's empty value would lift every restriction.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "updater.h"

namespace
{

int SetPHPSetting(const char *szKey, const char *szValue)
{
    if (QLIBCFileSetKeyValue(SZF_PHP_USER_SETTING, szKey, szValue, SZ_PHP_SETTING_FORMAT) < 0) {
        QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X]", szKey, QLIBCErrGet());
        return -1;
    }
    return 0;
}

void LogFailedRead(const char *szFile, const char *szKey)
{
    QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X]", szFile, szKey,
                QLIBCErrGet());
}

// "yes" exactly gives szYes; anything else szNo; no value szMissing.
const char *Switch(const char *szKey, const char *szYes, const char *szNo, const char *szMissing)
{
    char szValue[4096] = "";
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, szKey, szValue, sizeof(szValue), 0) <= 0) {
        LogFailedRead(QLIB_INFO_FILE, szKey);
        return szMissing;
    }
    return strcmp(szValue, "yes") == 0 ? szYes : szNo;
}

} // namespace

int UpgradePHPUserSetting()
{
    int ret = 0;
    if (UPDTExecute("/bin/mkdir -p /usr/qorv/etc/php/ > /dev/null 2>&1") != 0) {
        QLIB_LOGERR("mkdir fail for path /usr/qorv/etc/php/");
        ret = -1;
    }
    if (SetPHPSetting("register_globals", Switch("phpregisterglobal", "On", "Off", "Off")) != 0) {
        ret = -1;
    }
    if (SetPHPSetting("apc.enabled", Switch("php_cache_enabled", "1", "0", "1")) != 0) {
        ret = -1;
    }

    struct stat st;
    std::string strKept;
    bool fKeep = stat(SZF_PHP_INI, &st) != 0 && errno == ENOENT &&
                 MIGRGetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strKept) > 0;
    if (!fKeep) {
        std::string strBasedir;
        if (MIGRGetKeyValue(SZF_PHP_INI, SZK_OPEN_BASEDIR, strBasedir) <= 0) {
            LogFailedRead(SZF_PHP_INI, SZK_OPEN_BASEDIR);
            strBasedir.clear();
        }
        if (SetPHPSetting(SZK_OPEN_BASEDIR, strBasedir.c_str()) != 0) {
            ret = -1;
        }
    }
    QLIB_LOGERR("%s, err: %d", "UpgradePHPUserSetting", ret);
    return ret;
}
