// The class of a share name: the shares of external disks (by their name
// prefixes, or every share of a model without internal disks), reserved
// names the file server or the system uses itself, and the shares of the
// services the model supports. Names are compared with their case.
#include <cstring>
#include <initializer_list>

#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_share.h"

int QORVShareNameClassGet(const char *szName)
{
    if (!szName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (strncmp(szName, "satashare", 9) == 0 || strcmp(szName, "satabackup") == 0) {
        return QORV_SHARE_CLASS_SATA | QORV_SHARE_CLASS_RESERVED;
    }
    if (strncmp(szName, "usbshare", 8) == 0 || strcmp(szName, "usbbackup") == 0) {
        return QORV_SHARE_CLASS_EXTERNAL | QORV_SHARE_CLASS_RESERVED;
    }
    if (QLIBCConfMaxDisksGet() == 0) {
        return QORV_SHARE_CLASS_EXTERNAL;
    }
    for (const char *szReserved : {"home", "homes", "printers", "global", "lost+found", ".", ".."}) {
        if (strcmp(szName, szReserved) == 0) {
            return QORV_SHARE_CLASS_RESERVED;
        }
    }
    if (strchr(szName, '@') && !ShareNameIsEncStoreForm(szName)) {
        return QORV_SHARE_CLASS_RESERVED;
    }
    const struct {
        const char *szShare;
        int services; // any of these bits
    } rgService[] = {
        {"web", QORV_SHARE_SUPPORT_WEB},          {"music", QORV_SHARE_SUPPORT_MEDIA | QORV_SHARE_SUPPORT_ITUNES},
        {"video", QORV_SHARE_SUPPORT_MEDIA},      {"photo", QORV_SHARE_SUPPORT_PHOTO},
        {"NetBackup", QORV_SHARE_SUPPORT_NETBKP}, {"surveillance", QORV_SHARE_SUPPORT_SURVEILLANCE},
    };
    for (const auto &service : rgService) {
        if (strcmp(szName, service.szShare) != 0) {
            continue;
        }
        for (int bit = 1; bit <= QORV_SHARE_SUPPORT_ITUNES; bit <<= 1) {
            if ((service.services & bit) && ShareServiceSupportGet(bit)) {
                return QORV_SHARE_CLASS_SERVICE;
            }
        }
        return 0;
    }
    return 0;
}
