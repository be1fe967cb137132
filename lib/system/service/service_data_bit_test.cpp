// Whether a file-system type code is in a service's exclusion mask. Only
// the codes that had a bit when the masks were defined are looked up; any
// other code answers -1, which callers count as excluded.
#include "qorv_fs.h"
#include "qorv_service.h"

int ServiceIDataBitTest(int iFsType, int iMask)
{
    if (iMask == 0) {
        return 0;
    }
    switch (iFsType) {
    case FS_TYPE_REISERFS:
    case FS_TYPE_VFAT:
    case FS_TYPE_EXT3:
    case FS_TYPE_NTFS:
    case FS_TYPE_CIFS:
    case FS_TYPE_HFSPLUS:
        return (iMask >> iFsType) & 1;
    default:
        return -1;
    }
}
