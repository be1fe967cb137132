// The database alignment of a system (4 or 8), which decides whether a
// database cluster can be moved between two systems: the running system's
// database tools tell it, an old system's root keeps it in a file, and
// otherwise the platform name decides.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qlib_err.h"
#include "qorv_sysfacts.h"
#include "qorv_sysfacts_int.h"

namespace
{
// The first line that the database tool prints, as a number.
int RunningSystemAlignment()
{
    // A fixed command line: nothing from outside reaches the shell.
    const char *szCmd = QORV_PGSQL_CONTROLDATA " --dump-alignment";
    SysIPipePtr fp(popen(szCmd, "re"));
    if (!fp) {
        QLIB_LOGERR("failed to popen [%s], errno=%m", szCmd);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    char szLine[64] = {};
    if (!fgets(szLine, sizeof(szLine), fp.get())) {
        QLIB_LOGERR("failed to fgets contents from [%s], errno=%m", szCmd);
        QLIB_ERR_SET(ERR_READ);
        return -1;
    }
    return atoi(szLine);
}
} // namespace

int QORVSystemMaxAlignGet(const char *szRoot, const char *szPlatform)
{
    int align = -1;
    if (!szRoot && !szPlatform) {
        align = RunningSystemAlignment();
    } else if (szRoot) {
        std::string line;
        if (SysIReadRootFact(QORV_SYSTEM_ALIGNMENT_FILE, szRoot, "alignment", 64, &line) == 0) {
            align = atoi(line.c_str());
        }
    }
    if (szPlatform && align < 0) {
        align = SysIPlatformHasPrefix(szPlatform, gSysIAlign8Platforms) ? 8 : 4;
    }
    return align;
}
