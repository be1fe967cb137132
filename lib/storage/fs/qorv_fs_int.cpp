// The file-system family's tables and the boundary rule for mount points.
#include "qorv_fs_int.h"

#include <cstring>

namespace fs
{

// Row i names type code i, and QORVFSTypeNameToFlag turns row i into flag 1 << i, so the rows must
// keep the FS_TYPE code order.
const char kTypeNames[FS_TYPE_COUNT][10] = {"reiserfs", "vfat",    "ext3",    "ext4", "ntfs",
                                            "cifs",     "hfsplus", "iso9660", "udf"};

int TypeFromMagic(unsigned long magic)
{
    switch (magic) {
    case 0x25521814:
        return FS_TYPE_REISERFS;
    case 0x4D44:
        return FS_TYPE_VFAT;
    // These cases fall through together, so three magics share one code.
    case 0xEF53:     // ext2, ext3 and ext4
    case 0x6969:     // NFS
    case 0x01021994: // tmpfs
        return FS_TYPE_EXT3;
    case 0x5346544E: // NTFS
    case 0x65735546: // FUSE
        return FS_TYPE_NTFS;
    case 0xFF534D42:
        return FS_TYPE_CIFS;
    case 0x482B:
        return FS_TYPE_HFSPLUS;
    case 0x9660:
        return FS_TYPE_ISO9660;
    case 0x15013346:
        return FS_TYPE_UDF;
    default:
        return -1;
    }
}

bool AtOrBelow(const char *szMount, const char *szFolder)
{
    size_t cch = strlen(szFolder);
    // One trailing '/' is dropped. Example: folder "/volume1/" gives cch 7; "/volume1/x" has '/'
    // at index 7 and passes, while "/volume10" has '0' there and fails.
    if (cch > 0 && szFolder[cch - 1] == '/') {
        --cch;
    }
    return strncmp(szMount, szFolder, cch) == 0 && (szMount[cch] == '\0' || szMount[cch] == '/');
}

} // namespace fs
