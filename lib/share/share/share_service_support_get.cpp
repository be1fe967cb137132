// Whether the model supports a service whose share names are classed as
// service shares; each answer is read once per process and kept.
#include "qorv_share.h"

namespace
{

struct Service {
    int bit;
    const char *szKey;
    int iCached; // -1 not read yet
};

Service g_rgService[] = {
    {QORV_SHARE_SUPPORT_WEB, "supportweb", -1},
    {QORV_SHARE_SUPPORT_PHOTO, "supportphoto", -1},
    {QORV_SHARE_SUPPORT_MEDIA, "supportmediaservice", -1},
    {QORV_SHARE_SUPPORT_NETBKP, "netbkp", -1},
    {QORV_SHARE_SUPPORT_SURVEILLANCE, "supportsurveillance", -1},
    {QORV_SHARE_SUPPORT_ITUNES, "supportitunes", -1},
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
