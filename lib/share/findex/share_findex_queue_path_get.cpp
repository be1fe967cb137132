// The path of a share's queue file.
#include "qlib_err.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int QORVShareFindexQueuePathGet(const char *szName, char *szOutQuenePath, int cbOutLen)
{
    return findex::ShareFileGet(szName, QORV_FINDEX_QUEUE, szOutQuenePath, "szOutQuenePath", cbOutLen);
}
