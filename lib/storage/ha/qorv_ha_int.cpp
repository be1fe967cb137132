// The HA library's state and the markers of "/tmp".
#include "qorv_ha_int.h"

#include <sys/stat.h>

#include "qlib_err.h"

namespace ha
{

LibraryState &State()
{
    static LibraryState state;
    return state;
}

bool MarkerHeld(const char *szPath)
{
    struct stat st;
    if (lstat(szPath, &st) != 0) {
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_nlink != 1) {
        QLIB_LOGERR("Refused %s: not a file of root's own", szPath);
        return false;
    }
    return true;
}

} // namespace ha
