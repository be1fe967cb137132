// system() of a fixed command line, for the few tools run through the
// shell; its status is collectable whatever the caller did with SIGCHLD.
#include <cstdlib>

#include "qlib_proc.h"
#include "qlib_proc_int.h"

int QLIBCProcSystem(const char *szCmdLine)
{
    if (!szCmdLine) {
        return 0;
    }
    ReapableChildren reapable;
    return system(szCmdLine);
}
