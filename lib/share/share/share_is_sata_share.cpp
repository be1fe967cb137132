// Whether a share lies on an eSATA volume ("/volumeSATA...").
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareIsSataShare(const char *szName)
{
    return share::ShareOnVolumeKind(szName, "/volumeSATA");
}
