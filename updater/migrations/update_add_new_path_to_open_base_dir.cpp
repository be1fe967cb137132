// Lets the web server's scripts read the users' preference folder: puts it
// in front of the PHP open_basedir list. A list that already names it keeps
// its one entry, as the row meets its own output again on the next start.
// A missing setting (no restriction at all) is left missing.
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

const char *const kName = "UpdateAddNewPathToOpenBaseDir";
const char *const kPreference = "/usr/qorv/etc/preference";

} // namespace

int UpdateAddNewPathToOpenBaseDir()
{
    int ret = 0;
    std::string strValue;
    int cb = MIGRGetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strValue);
    if (cb <= 0) {
        if (cb < 0) {
            QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X %s:%d]",
                        SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
            ret = -1;
        }
        QLIB_LOGERR("%s, err: %d", kName, ret);
        return ret;
    }

    std::string strNew;
    strValue = MIGRTrimBlanks(strValue);
    if (!strValue.empty() && strValue[0] != ';') {
        strValue = MIGRTrimBlanks(std::string_view(strValue).substr(0, strValue.find(';')));
        if (MIGRListHasEntry(strValue, kPreference)) {
            QLIB_LOGERR("%s, err: %d", kName, ret);
            return ret;
        }
        strNew = std::string(kPreference) + ":" + strValue;
    }
    if (QLIBCFileSetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strNew.c_str(), SZ_PHP_SETTING_FORMAT) < 0) {
        QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X %s:%d]", SZK_OPEN_BASEDIR, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        ret = -1;
    }
    QLIB_LOGERR("%s, err: %d", kName, ret);
    return ret;
}
