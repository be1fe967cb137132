// Adds a folder to or removes it from the PHP "open_basedir" list, the
// folders the web server's scripts may open. Entries are compared whole:
// "/etc" is not in "/etc.defaults:/a", and removing "/a" leaves "/b/a".
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_service_int.h"

int QORVServicePHPOpenBasedir(const char *szFolder, int iAdd)
{
    // The folder becomes one entry of one setting line: a ':' would make it
    // two entries, a line feed another setting.
    if (!szFolder || !qsvc::OpenBasedirFolderOk(szFolder)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szKey = "open_basedir";
    std::string value;
    bool bRead = false;
    int cbValue = QLIBCFileGetKeyValue(QORV_PHP_USER_SETTING_FILE, szKey, nullptr, 0, 0);
    if (cbValue > 0) {
        std::vector<char> buf(static_cast<size_t>(cbValue));
        if (QLIBCFileGetKeyValue(QORV_PHP_USER_SETTING_FILE, szKey, buf.data(), cbValue, 0) > 0) {
            value = buf.data();
            bRead = true;
        }
    }
    std::string list;
    if (bRead) {
        list = qsvc::OpenBasedirEdit(value, szFolder, iAdd != 0);
    } else {
        QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X %s:%d]",
                    QORV_PHP_USER_SETTING_FILE, szKey, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        list = iAdd ? szFolder : "";
    }
    if (QLIBCFileSetKeyValue(QORV_PHP_USER_SETTING_FILE, szKey, list.c_str(), "%s= %s\n") < 0) {
        QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X %s:%d]", list.c_str(), QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
