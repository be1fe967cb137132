// Repairs the PHP user settings that an older release wrote without a
// line feed at their end, so that "display_errors= Off" ran into the
// open_basedir line, and adds "display_errors" where it is missing.
// The repair keeps the folders in front of the run-in text: emptying
// open_basedir would lift every restriction of the web server's scripts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"

namespace
{

const char *const kName = "UpdatePHPUserSettingDisplayErrors";

// The folders in front of the run-in text, without a dangling ":".
std::string FoldersBefore(const std::string &strValue, size_t pos)
{
    std::string strKept = MIGRTrimBlanks(std::string_view(strValue).substr(0, pos));
    while (!strKept.empty() && strKept.back() == ':') {
        strKept.pop_back();
    }
    return MIGRTrimBlanks(strKept);
}

} // namespace

int UpdatePHPUserSettingDisplayErrors()
{
    FdGuard fd(open(SZF_PHP_USER_SETTING, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd.fd < 0) {
        QLIB_LOGERR("Error message: %m");
        QLIB_LOGERR("%s, err: %d", kName, -1);
        return -1;
    }
    struct stat st;
    char chLast = '\n';
    if (fstat(fd.fd, &st) == 0 && st.st_size > 0 && pread(fd.fd, &chLast, 1, st.st_size - 1) == 1 && chLast != '\n') {
        QLIB_LOGERR("No end of line, add it\n");
        if (write(fd.fd, "\n", 1) != 1 || fsync(fd.fd) != 0) {
            QLIB_LOGERR("Error message: %m");
        }
    }

    std::string strValue;
    int errorCase = -1;
    std::string strKept;
    if (MIGRGetKeyValue(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strValue) <= 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue() failed!! szFile=[%s], szKey=[%s], qorverr=[0x%04X]", SZF_PHP_USER_SETTING,
                    SZK_OPEN_BASEDIR, QLIBCErrGet());
        errorCase = 0;
    } else if (size_t pos = strValue.find("display_errors= Off"); pos != std::string::npos) {
        errorCase = 2;
        strKept = FoldersBefore(strValue, pos);
    } else if (size_t colon = strValue.rfind(':');
               colon != std::string::npos && strValue.compare(colon + 1, std::string::npos, "display_errors") == 0) {
        errorCase = 1;
        strKept = FoldersBefore(strValue, colon);
    }
    if (errorCase >= 0) {
        QLIB_LOGERR("Reset [%s], errorCase: %d", SZK_OPEN_BASEDIR, errorCase);
        std::string strLine = "open_basedir = " + strKept;
        if (QLIBCFileSetLine(SZF_PHP_USER_SETTING, SZK_OPEN_BASEDIR, strLine.c_str(), 0) < 1) {
            QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X]", SZK_OPEN_BASEDIR, QLIBCErrGet());
        }
    }

    char szDisplay[4096] = "";
    int cb = QLIBCFileGetKeyValue(SZF_PHP_USER_SETTING, "display_errors", szDisplay, sizeof(szDisplay), 0);
    if (cb == 0) {
        if (QLIBCFileSetKeyValue(SZF_PHP_USER_SETTING, "display_errors", "Off", SZ_PHP_SETTING_FORMAT) < 0) {
            QLIB_LOGERR("Failed to set php configuration: [%s], qorverr=[0x%04X]", "display_errors", QLIBCErrGet());
        }
    } else if (cb < 0) {
        QLIB_LOGERR("Get key [%s] fail, qorverr=[0x%04X]", "display_errors", QLIBCErrGet());
    }
    QLIB_LOGERR("%s, err: %d", kName, 0);
    return 0;
}
