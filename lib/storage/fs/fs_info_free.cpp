// Releases a record of FSInfoGet or FSInfoGetAll.
#include <cstdlib>

#include "qorv_fs.h"

void FSInfoFree(FS_INFO *pFSInfo)
{
    free(pFSInfo);
}
