// The SID of the domain the system is a member of, as winbind knows it.
#include <cstring>
#include <string>

#include "../qorv_domain_tools_int.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"
#include "qorv_win.h"

// Returns 1 with the SID copied. Returns 0, with szSID untouched, when the system is not a domain
// member or the SMB service is off. Returns -1 on error.
int QORVWinDomSidGet(char *szSID, size_t cbSID)
{
    if (!szSID || cbSID == 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szName[256] = {};
    int blMember = 0;
    int blSamba = 0;
    // WINIQuery1 yields the realm for "ads", else the workgroup. That name is what "wbinfo -D" is
    // asked about.
    if (WINIQuery1(szName, sizeof(szName), &blMember, &blSamba) != 0) {
        return -1;
    }
    if (!blMember || !blSamba) {
        return 0;
    }
    accounts::ToolRun run;
    run.argv = {QORV_WBINFO_TOOL, "-D", szName};
    run.out = accounts::Sink::Capture;
    // As with the name lookup, only a tool that cannot be started is a run failure. Otherwise the
    // output must hold a SID line.
    if (accounts::RunTool(&run) < 0 && !accounts::ToolStartable(run.argv[0])) {
        QLIB_LOGERR("Execute %s failed!", QORV_WBINFO_TOOL);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    std::string sid;
    if (!accounts::ParseSidLine(run.captured, &sid)) {
        QLIB_ERR_SET(ERR_DOMAIN_NO_SID);
        return -1;
    }
    // The SID must fit with its NUL terminator.
    if (sid.size() >= cbSID) {
        QLIB_ERR_SET(ERR_NO_SPACE);
        return -1;
    }
    memcpy(szSID, sid.c_str(), sid.size() + 1);
    return 1;
}
