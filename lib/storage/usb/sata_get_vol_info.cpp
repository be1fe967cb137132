// The first mounted partition of an eSATA disk; its share is the first
// eSATA share whose folder lies on the mount.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_szlist.h"
#include "qorv_disk.h"
#include "qorv_share.h"
#include "qorv_usb_int.h"

// Returns 0 with only the display name "External SATA Disk" when the disk has no mount. It returns
// -1 on bad arguments, an unreadable mounts list, a failed list allocation, or a mount or share
// that does not fit the record.
int QORVSATAGetVolInfo(const char *szName, EXT_VOL_INFO *pVol)
{
    if (qorvusb::VolInfoStart(szName, pVol) != 0) {
        return -1;
    }
    (void)snprintf(pVol->szDispName, sizeof(pVol->szDispName), "%s", "External SATA Disk");

    std::vector<std::string> lines;
    if (!qorvusb::ReadMounts(&lines)) {
        QLIB_LOGERR("Failed to open %s. (errno = %d)", QORV_PROC_MOUNTS, errno);
        return -1;
    }
    qorvusb::MountLine line;
    if (!qorvusb::FirstMountOfDisk(lines, szName, &line)) {
        return 0;
    }
    if (!qorvusb::CopyMount(line, pVol)) {
        QLIB_LOGERR("Dev:%s the mount %s does not fit the record.", szName, line.path.c_str());
        return -1;
    }

    SzListPtr psl(QLIBCSzListAlloc(BUFSIZ));
    if (!psl) {
        QLIB_LOGERR("QLIBCSzListAlloc(BUFSIZ) failed");
        return -1;
    }
    QLIBSZLIST *pslRaw = psl.release();
    // The guard lends the list and takes back whatever list the call leaves; a count of 0 or less
    // skips the loop.
    int nShares = QORVShareEnum(&pslRaw, 4);
    psl.reset(pslRaw);
    // The first share in the list's order whose folder lies on the mount wins. With no match, the
    // share fields stay empty from VolInfoStart.
    for (int i = 0; i < nShares; ++i) {
        const char *szShare = QLIBCSzListGet(psl.get(), i);
        QORVSHARE *pShareRaw = nullptr;
        if (!szShare || QORVShareGet(szShare, &pShareRaw) != 0) {
            QLIB_LOGERR("QORVShareGet(%s) failed.(%X)", szShare ? szShare : "", QLIBCErrGet());
            continue;
        }
        qorvusb::SharePtr pShare(pShareRaw);
        // Below the mount: "/volumeSATA1" does not take in "/volumeSATA10".
        const char *szPath = pShare->szPath;
        size_t cch = line.path.size();
        // szPath[cch] is read only after the first cch characters matched, so it is within the
        // string. The mount folder itself matches through the terminator, and "/volumeSATA1/data"
        // matches through the '/'.
        if (szPath && strncmp(szPath, line.path.c_str(), cch) == 0 && (szPath[cch] == 0 || szPath[cch] == '/')) {
            if (!qorvusb::CopyShare(pShare->szName ? pShare->szName : "", szPath, pVol)) {
                QLIB_LOGERR("Dev:%s the share %s does not fit the record.", szName, szPath);
                return -1;
            }
            break;
        }
    }
    // The sizes and status are filled even when no share matched.
    qorvusb::FillSizes(line, pVol);
    return 0;
}
