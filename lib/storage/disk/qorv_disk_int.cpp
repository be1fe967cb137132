// The disk family's shared state and the port walk behind both forms of
// the port enumeration.
#include "qorv_disk_int.h"

#include <glob.h>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_guard.h"

namespace disk
{

// This stays all zero until the first port check loads the masks, and a USB mask of 0 makes the
// next check load them again.
PortMasks gPortMasks{};

int PortDisks(DISK_PORT_TYPE type, std::vector<std::string> &names)
{
    std::string szPattern;
    // The five "sd" ports share one pattern. The port check below splits them apart.
    switch (type) {
    case DISK_PORT_BOOT:
        szPattern = "/sys/block/qorvboot";
        break;
    case DISK_PORT_ISD:
        szPattern = "/sys/block/isd*";
        break;
    case DISK_PORT_INTERNAL:
    case DISK_PORT_ESATA:
    case DISK_PORT_EUNIT:
    case DISK_PORT_USB:
    case DISK_PORT_CACHE:
        szPattern = "/sys/block/sd*";
        break;
    default:
        QLIB_LOGERR("disk port type doesn't exist");
        return -1;
    }
    GlobGuard matches;
    // Flags of 0 leave glob's sorting on, so the names come out in sorted order. No match returns
    // 0 and leaves names unchanged.
    switch (glob(szPattern.c_str(), 0, nullptr, &matches.g)) {
    case 0:
        break;
    case GLOB_NOMATCH:
        return 0;
    case GLOB_NOSPACE:
        QLIB_LOGERR("out of memory to alloc glob function when looking for:%s", szPattern.c_str());
        return -1;
    default:
        QLIB_LOGERR("read error :%s", szPattern.c_str());
        return -1;
    }
    // Each match is checked again for its port, which may read the masks and, for an eSATA bit,
    // the port-multiplier list. Matching names are appended, and the vector is never cleared.
    for (size_t i = 0; i < matches.g.gl_pathc; ++i) {
        const char *szName = storage::LastComponent(matches.g.gl_pathv[i]);
        if (QORVExternalDiskPortCheck(szName) == type) {
            names.emplace_back(szName);
        }
    }
    return 0;
}

} // namespace disk
