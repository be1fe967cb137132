// Frees an S3 set and every string it owns.
#include <cstdlib>

#include "qlib_err.h"
#include "qorv_bkpconf.h"

void QORVNetBkpS3ConfFree(QORVNETBKPS3CONF *rec)
{
    // Unlike the network free, a null record sets ERR_BAD_PARAMETER.
    if (!rec) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return;
    }
    // These are the nine strings the allocator checks; both lists must change together.
    char *rgsz[] = {rec->szSetName,    rec->szAccessKey, rec->szSecretKey,     rec->szLastBkpTime, rec->szBucketName,
                    rec->szBkpFolders, rec->szBkpApps,   rec->szDestDirectory, rec->szTaskId};
    for (char *sz : rgsz) {
        free(sz);
    }
    free(rec);
}
