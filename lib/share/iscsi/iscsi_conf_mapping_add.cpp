// Adds or replaces the mapping of a LUN into a target under a LUN number.
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

namespace
{
// Bundles the three numbers so they reach FillMapping through its single pointer argument.
struct Mapping {
    int tid, lid, lun;
};
} // namespace

static bool FillMapping(PQLIBSZHASH *ppsh, const void *pArg)
{
    const auto *m = static_cast<const Mapping *>(pArg);
    // The && chain stops at the first failed set and reports failure.
    return QLIBCSzHashSetValue(ppsh, "tid", std::to_string(m->tid).c_str()) >= 0 &&
           QLIBCSzHashSetValue(ppsh, "lid", std::to_string(m->lid).c_str()) >= 0 &&
           QLIBCSzHashSetValue(ppsh, "lun", std::to_string(m->lun).c_str()) >= 0;
}

int QORViSCSIConfMappingAdd(int tid, int lid, int lun)
{
    // Accepts tid from 1 to 256, lid from 1 to 1024 and lun from 0 to 255.
    if (tid < 1 || tid > 256 || lid < 1 || lid > 1024 || lun < 0 || lun > 255) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    Mapping m{tid, lid, lun};
    // The section is keyed by tid and lid only, for example "iSCSI_MAP_T2_L7", so mapping the same
    // LUN into the same target under another lun number replaces the entry.
    std::string section = "iSCSI_MAP_T" + std::to_string(tid) + "_L" + std::to_string(lid);
    return iscsiconf::LockedWriteSection(SPACE_LOCK_ISCSI_MAPPING_CONF, ISCSI_MAPPING_CONF, section.c_str(),
                                         FillMapping, &m, 0644);
}
