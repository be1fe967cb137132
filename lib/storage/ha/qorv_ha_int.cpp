// The HA library's state and the markers of "/tmp".
#include "qorv_ha_int.h"

#include <sys/stat.h>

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
    return lstat(szPath, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0;
}

} // namespace ha
