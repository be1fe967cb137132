// Corrects the misspelt time zone "Ekaterinberg" of older releases, which
// names no zone file, to "Ekaterinburg".
#include <cstring>

#include "migrations.h"
#include "qlib_file.h"
#include "qlib_lock.h"

int UpdateTimezoneEkaterinburg()
{
    char szZone[64] = "";
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "timezone", szZone, sizeof(szZone), 0);
    if (ret <= 0) {
        return ret;
    }
    if (strcmp(szZone, "Ekaterinberg") != 0) {
        return 0;
    }
    return QLIBCFileSetKeyValue(QLIB_INFO_FILE, "timezone", "Ekaterinburg", QLIB_INFO_FORMAT) < 0 ? -1 : 1;
}
