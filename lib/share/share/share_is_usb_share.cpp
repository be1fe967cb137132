// Whether a share lies on a USB volume ("/volumeUSB...").
#include "qorv_share.h"
#include "qorv_share_int.h"

int QORVShareIsUsbShare(const char *szName)
{
    return share::ShareOnVolumeKind(szName, "/volumeUSB");
}
