// The account name winbind gives a SID.
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

// Runs "wbinfo -s <sid>" and keeps only the first output line, cut to 1023 characters. It parses
// the account name out of that line and copies it with its NUL. Returns 0, or -1 with the error
// code set.
int QORVDomainNameGetBySid(const char *szSid, char *szName, size_t cbName)
{
    if (!szSid || !szName || cbName == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    accounts::ToolRun run;
    run.argv = {QORV_WBINFO_TOOL, "-s", szSid};
    run.out = accounts::Sink::Capture;
    // A run only fails outright when the tool cannot be started. A non-zero exit still has its
    // output examined, and empty output ends in ERR_NOT_FOUND.
    if (accounts::RunTool(&run) < 0 && !accounts::ToolStartable(run.argv[0])) {
        QLIB_LOGERR("%s fail.", QORV_WBINFO_TOOL);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    std::string line = run.captured.substr(0, run.captured.find('\n'));
    if (line.empty()) {
        QLIB_LOGERR("Get name fail. sid=%s", szSid);
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    line = line.substr(0, 1023);
    std::string name = accounts::ParseSidName(line);
    // The name must fit together with its NUL, so a cbName of 515 holds at most 514 characters.
    if (name.size() >= cbName) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szName, name.c_str(), name.size() + 1);
    return 0;
}
