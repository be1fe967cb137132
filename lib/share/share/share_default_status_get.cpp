// The status a share starts with by its name alone: a service's share is
// marked as such, and the media folders index their media from the start.
#include <strings.h>

#include <initializer_list>

#include "qorv_service.h"
#include "qorv_share.h"

uint32_t QORVShareDefaultStatusGet(const char *szName)
{
    uint32_t status = 0;
    if (!szName) {
        return status;
    }
    if (QORVServiceIdGet(szName) > 0) {
        status |= QORV_SHARE_STATUS_SERVICE;
    }
    for (const char *szMedia : {"photo", "video", "music", "homes"}) {
        if (strcasecmp(szName, szMedia) == 0) {
            status |= QORV_SHARE_STATUS_MEDIAINDEX;
            break;
        }
    }
    return status;
}
