// The display number of an external disk from its GUID, looked up in the
// number map of its port kind ("number=GUID" pairs kept by hot-plug).
#include <cstdlib>
#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_szhash.h"
#include "qorv_disk.h"

namespace
{

// Frees the hash on every return. It frees whatever pointer QLIBCFileGetPair leaves in psh, which
// is passed to it by address.
struct HashGuard {
    PQLIBSZHASH psh;
    ~HashGuard() { QLIBCSzHashFree(psh); }
};

// Frees the key list on every return.
struct ListGuard {
    PQLIBSZLIST psl;
    ~ListGuard() { QLIBCSzListFree(psl); }
};

} // namespace

// Compares the value of every key in the map with szGuid, and the first match's key, read by atoi,
// becomes the number. When nothing matches, -1 stays in *pnNumber and -1 is returned.
int QORVDiskGuidGetPostfixNumber(const char *szGuid, int *pnNumber, DISK_PORT_TYPE type)
{
    if (!szGuid || !pnNumber) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pnNumber = -1;
    const char *szMap = nullptr;
    if (type == DISK_PORT_ESATA) {
        szMap = "/usr/qorv/etc/esatano_guid.map";
    } else if (type == DISK_PORT_USB) {
        szMap = "/usr/qorv/etc/usbno_guid.map";
    } else {
        QLIB_LOGERR("DISK_PORT_TYPE unsupported %d", type);
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    HashGuard pairs{QLIBCSzHashAlloc(1024)};
    ListGuard keys{QLIBCSzListAlloc(1024)};
    if (!pairs.psh || !keys.psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (QLIBCFileGetPair(szMap, &pairs.psh) < 0 || QLIBCSzHashEnumKey(pairs.psh, &keys.psl) < 0) {
        return -1;
    }
    // With a map line "2=ABC" and szGuid "ABC", the key "2" gives 2. If two keys share a GUID, the
    // first in QLIBCSzHashEnumKey's order wins.
    for (uint32_t i = 0; i < keys.psl->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(keys.psl, static_cast<int>(i));
        const char *szValue = szKey ? QLIBCSzHashGetValue(pairs.psh, szKey) : nullptr;
        if (szValue && strcmp(szValue, szGuid) == 0) {
            *pnNumber = atoi(szKey);
            return 0;
        }
    }
    return -1;
}
