// Force-unmounts the system disk's root partition (or any path) after the
// version check of a network installation; a path that is not mounted
// just gives umount's failure code, which callers ignore.
#include "qlib_err.h"
#include "qlib_proc.h"
#include "version.h"

int UPDTUmountForce(const char *szPath)
{
    if (!szPath) {
        QLIB_LOGERR("bad parameters");
        return -1;
    }
    // An argument vector: the path never passes through a shell.
    return QLIBCProcExec("/bin/umount", "-f", szPath);
}
