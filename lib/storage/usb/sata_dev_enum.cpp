// Whether the eSATA device table lists any device. The table is the
// hot-plug handling's file in "/tmp": nothing but a file of root's own at
// its name is believed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_usb_int.h"

int QORVSATADevEnum()
{
    FILE *fp = storage::OwnFileOpen(QORV_SATA_TAB);
    if (!fp) {
        return 0;
    }
    char *szLine = nullptr;
    size_t cbLine = 0;
    int found = 0;
    while (!found && getline(&szLine, &cbLine, fp) > 0) {
        if (strcspn(szLine, " =\t\n") >= 2) {
            found = 1;
        }
    }
    if (!found && ferror(fp)) {
        QLIB_ERR_SET(ERR_READ);
    }
    free(szLine);
    (void)fclose(fp);
    return found;
}
