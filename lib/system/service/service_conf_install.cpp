// Installs a service definition file (the firewall's and the web server's
// service lists) into a "services.d" folder, replacing an installed copy.
// The file's path comes from a package, so the tools get it as one
// argument, never through a shell.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_service.h"

int QORVServiceConfInstall(const char *szFile, int iKind)
{
    if (!szFile || !*szFile || (iKind != QORV_SERVICE_CONF_SYSTEM && iKind != QORV_SERVICE_CONF_LOCAL)) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    const char *szFolder = iKind == QORV_SERVICE_CONF_SYSTEM ? QORV_SERVICE_DEF_DIR_SYSTEM : QORV_SERVICE_DEF_DIR_LOCAL;
    if (QORVServiceConfFileVerify(szFile, szFolder) != 0) {
        if (QLIBCErrGet() == ERR_NOT_EXIST) {
            QLIB_LOGERR("Source configure file does not exist (%s)[0x%04X %s:%d]", szFile, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        if (QLIBCErrGet() != ERR_FILE_EXISTS) {
            QLIB_LOGERR("install configue file fail! (%s)[0x%04X %s:%d]", szFile, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        QLIBCErrSetCode(0);
    } else if (QLIBCProcExec("/bin/mkdir", "-p", szFolder) != 0) {
        QLIB_ERR_SET(ERR_MKDIR);
        QLIB_LOGERR("mkdir fail for path %s[0x%04X %s:%d]", szFolder, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }

    // The tools run in "/": a relative path is made whole first.
    std::string source = szFile;
    if (source[0] != '/') {
        char *szCwd = getcwd(nullptr, 0);
        if (!szCwd) {
            QLIB_ERR_SET(ERR_COPY);
            QLIB_LOGERR("install configue file fail! (%s)[0x%04X %s:%d]", szFile, QLIBCErrGet(),
                        QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            return -1;
        }
        source = std::string(szCwd) + "/" + source;
        free(szCwd);
    }
    const char *szBase = strrchr(szFile, '/');
    szBase = szBase ? szBase + 1 : szFile;
    std::string dest = std::string(szFolder) + "/" + szBase;
    if (QLIBCProcExec("/bin/cp", "--", source.c_str(), dest.c_str()) != 0) {
        QLIB_ERR_SET(ERR_COPY);
        QLIB_LOGERR("install configue file fail! (%s)[0x%04X %s:%d]", szFile, QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
