// Adds a name service to, or removes it from, one database's line of
// "/etc/nsswitch.conf" ("passwd: files winbind"). The file is rewritten
// through a temporary file, so a failure leaves it as it was.
#include <string>

#include "qlib_file.h"
#include "qlib_proc.h"
#include "qorv_win.h"
#include "qorv_win_int.h"

int QORVLDAPNssSet(const char *szDatabase, const char *szService, int iMode)
{
    WIN_CHECK_ARG(nullptr != szDatabase, 0);
    WIN_CHECK_ARG(nullptr != szService, 0);
    if (!QLIBCFileExist(QORV_NSSWITCH_FILE)) {
        QLIB_LOGERR("File %s is not found, trying to copy from %s", QORV_NSSWITCH_FILE, QORV_NSSWITCH_DEFAULT_FILE);
        if (QLIBCProcExec("/bin/cp", QORV_NSSWITCH_DEFAULT_FILE, QORV_NSSWITCH_FILE) != 0) {
            QLIB_LOGERR("File %s is not found", QORV_NSSWITCH_DEFAULT_FILE);
            QLIB_ERR_SET(ERR_NOT_EXIST);
            return -1;
        }
    }
    std::string pattern = std::string(szDatabase) + ":";
    char szLine[1024] = {};
    int ret = QLIBCFileGetLine(QORV_NSSWITCH_FILE, pattern.c_str(), szLine, sizeof(szLine), QLIB_LINE_BEGIN);
    if (ret < 0) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    if (ret == 0) {
        return 0; // no line of that database: nothing to change
    }
    std::string line = szLine;
    std::string service = szService;
    if (iMode == 1) {
        if (line.find(service) != std::string::npos) {
            return 0;
        }
        line += " " + service;
    } else if (iMode == 0) {
        if (line.find(service) == std::string::npos) {
            return 0;
        }
        size_t pos = line.find(" " + service);
        if (pos != std::string::npos) {
            line.erase(pos, service.size() + 1);
        } else {
            line.erase(line.find(service), service.size());
        }
    } else {
        return 0;
    }
    return QLIBCFileSetLine(QORV_NSSWITCH_FILE, pattern.c_str(), line.c_str(), QLIB_LINE_BEGIN) == 1 ? 0 : -1;
}
