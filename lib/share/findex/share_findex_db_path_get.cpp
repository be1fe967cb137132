// The path of a share's index database.
#include "qlib_err.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

int QORVShareFindexDBPathGet(const char *szName, char *szOutDBPath, int cbOutLen)
{
    return findex::ShareFileGet(szName, QORV_FINDEX_DB, szOutDBPath, "szOutDBPath", cbOutLen);
}
