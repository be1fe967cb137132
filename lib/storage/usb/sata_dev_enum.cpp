// Whether the eSATA device table lists any device.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qorv_usb_int.h"

int QORVSATADevEnum()
{
    FILE *fp = fopen(QORV_SATA_TAB, "re");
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
