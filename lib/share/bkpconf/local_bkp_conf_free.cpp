// Frees a local set and every string it owns.
#include <cstdlib>

#include "qorv_bkpconf.h"

void QORVLocalBkpConfFree(QORVLOCALBKPCONF *rec)
{
    if (!rec) {
        return;
    }
    char *rgsz[] = {rec->szSetName,     rec->szDestId,        rec->szDestShare,     rec->szBkpFolders, rec->szBkpApps,
                    rec->szLastBkpTime, rec->szLastBkpResult, rec->szDestDirectory, rec->szTaskId};
    for (char *sz : rgsz) {
        free(sz);
    }
    free(rec);
}
