// Frees a network set and every string it owns.
#include <cstdlib>

#include "qorv_bkpconf.h"

void QORVNetBkpConfFree(QORVNETBKPCONF *rec)
{
    // A null record is ignored without setting an error.
    if (!rec) {
        return;
    }
    // These are the same fourteen strings the allocator checks; a string field added to the record
    // belongs in both lists.
    char *rgsz[] = {rec->szSetName,     rec->szBkpServer,   rec->szBkpIP,         rec->szBkpAuthUser, rec->szServerPass,
                    rec->szLastBkpTime, rec->szBkpModule,   rec->szServerPass2,   rec->szBkpFolders,  rec->szBkpApps,
                    rec->szPlainPass,   rec->szLastBkpUser, rec->szDestDirectory, rec->szTaskId};
    for (char *sz : rgsz) {
        free(sz);
    }
    free(rec);
}
