// The recycle bin of the user home service lives in the info file.
#include "qlib_lock.h"
#include "qorv_shareset.h"

int ShareHomeRecycleBinSet(int enable)
{
    return QLIBCINFOSetKeyValue("enable_homeshare_recyclebin", enable == 1 ? "yes" : "no");
}
