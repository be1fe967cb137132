// Gives a new EA folder the access rules of EA folders. The path goes to
// the tool as one argument, so no byte of it reaches a shell.
#include "qlib_proc.h"
#include "qorv_ea.h"

int EASetEADirAcl(const char *szDir)
{
    if (!szDir) {
        return -1;
    }
    const char *rgszArgv[] = {QORV_ACL_TOOL, "-set-eadir-acl", szDir, nullptr};
    QLIBCProcExecv(rgszArgv[0], const_cast<char *const *>(rgszArgv), 1);
    return 0;
}
