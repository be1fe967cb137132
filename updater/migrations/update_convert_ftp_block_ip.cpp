// The FTP server's own host denials move into the IP auto-block list,
// and its automatic denial becomes the auto-block setting. The hosts file
// loses the addresses only when every one of them is on the list.
#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_firewall.h"
#include "qorv_ftp.h"

namespace
{

int AutoBlockConvertFTPBlockIP()
{
    MIGRSzList ips(QLIBCSzListAlloc(1024));
    if (!ips.psl || QLIBCSzListSort(ips.psl, QLIBSZLIST_SORT_CASE) < 0) {
        QLIB_LOGERR("Out of memory!!");
        return -1;
    }
    if (ConnSecurityDenyIPEnum(&ips.psl) < 0) {
        QLIB_LOGERR("Failed to get FTP blocked ip list.");
        return -1;
    }
    if (ips.psl->nItem == 0) {
        return 0;
    }
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "ftpipautodeny", "yes", 0) == 1) {
        QORVAUTOBLOCKCONF conf = {5, 10, 0};
        if (QORVAutoBlockConfSet(&conf) != 0) {
            QLIB_LOGERR("Failed to set autoblock config.");
        }
    }
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "ftpipautodeny");
    // A list of an older release still holds 8-byte records; adding to it
    // as it stands would garble every entry.
    UPDTAutoBlockFileConvert(QORV_AUTOBLOCK_DENY_FILE);
    bool allAdded = true;
    for (int i = 0; i < static_cast<int>(ips.psl->nItem); ++i) {
        const char *szIP = QLIBCSzListGet(ips.psl, i);
        if (QORVAutoBlockIPAdd(szIP) != 0) {
            QLIB_LOGERR("QORVAutoBlockIPAdd() failed!! szIP=[%s], qorverr=[0x%04X]", szIP, QLIBCErrGet());
            allAdded = false;
        }
    }
    if (allAdded && ConnSecurityDenyIPDelete(ips.psl) < 0) {
        QLIB_LOGERR("Failed to delete FTP blocked hosts. qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    return 0;
}

} // namespace

int UpdateConvertFTPBlockIP()
{
    int ret = AutoBlockConvertFTPBlockIP();
    QLIB_LOGERR("%s, err: %d", "AutoBlockConvertFTPBlockIP", ret);
    if (ret != 0) {
        QLIB_LOGERR("Failed to convert FTP block IP of Autoblock");
    }
    QLIB_LOGERR("%s, err: %d", "UpdateConvertFTPBlockIP", ret);
    return ret;
}
