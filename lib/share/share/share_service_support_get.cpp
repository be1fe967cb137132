// Whether the model supports a service whose share names are classed as
// service shares; each answer is read once per process and kept.
#include "qorv_share.h"

namespace
{

struct Service {
    const char *szKey;
    int bit;
    int iCached; // -1 not read yet
};

Service g_rgService[] = {
    {"supportweb", QORV_SHARE_SUPPORT_WEB, -1},
    {"supportphoto", QORV_SHARE_SUPPORT_PHOTO, -1},
    {"supportmediaservice", QORV_SHARE_SUPPORT_MEDIA, -1},
    {"netbkp", QORV_SHARE_SUPPORT_NETBKP, -1},
    {"supportsurveillance", QORV_SHARE_SUPPORT_SURVEILLANCE, -1},
    {"supportitunes", QORV_SHARE_SUPPORT_ITUNES, -1},
};

} // namespace

int ShareServiceSupportGet(int iService)
{
    for (Service &service : g_rgService) {
        if (service.bit == iService) {
            if (service.iCached < 0) {
                service.iCached = ShareSupportKeyGet(service.szKey);
            }
            return service.iCached;
        }
    }
    return 0;
}

void ShareServiceSupportCacheReset()
{
    for (Service &service : g_rgService) {
        service.iCached = -1;
    }
}
