// Clears what a rebuild left under its temporary prefix: a part found
// there would be opened as a built one. unlink() takes the name itself,
// never what a link there names; anything else that stays is refused or
// replaced by the open that follows.
#include <unistd.h>

#include <string>

#include "qlib_bdb.h"

void QLIBCBdbPartsRemove(const char *szPrefix, const char *const *rgszSuffix, int nSuffix)
{
    for (int i = 0; i < nSuffix; ++i) {
        unlink((std::string(szPrefix) + rgszSuffix[i]).c_str());
    }
}
