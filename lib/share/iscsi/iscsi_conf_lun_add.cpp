// Adds or replaces one LUN's section; keys of an existing section that are
// not the LUN's stay.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

static bool FillLun(PQLIBSZHASH *ppsh, const void *pArg)
{
    // Booleans become "yes"/"no", except bkp_obj, which is written as "1"/"0". The size goes under
    // "bytes".
    const auto *l = static_cast<const ISCSI_LUN *>(pArg);
    const std::pair<const char *, std::string> pairs[] = {
        {"lid", std::to_string(l->lid)},
        {"name", l->szName},
        {"rootpath", l->szRootPath},
        {"bytes", std::to_string(l->ullSize)},
        {"pre_alloc", l->blPreAlloc ? "yes" : "no"},
        {"vaai_support", l->blVAAI ? "yes" : "no"},
        {"bkp_obj", l->blBackup ? "1" : "0"},
    };
    return iscsiconf::SetPairs(ppsh, pairs);
}

int QORViSCSIConfLunAdd(const ISCSI_LUN *pLun)
{
    // Each name must end within its array: strnlen reaching the array size means it has no
    // terminator. Both must also pass ValueOk before they are written as values.
    if (!pLun || strnlen(pLun->szName, sizeof(pLun->szName)) == sizeof(pLun->szName) ||
        strnlen(pLun->szRootPath, sizeof(pLun->szRootPath)) == sizeof(pLun->szRootPath) ||
        !iscsiconf::ValueOk(pLun->szName) || !iscsiconf::ValueOk(pLun->szRootPath)) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The section is keyed by lid alone, for example "iSCSI_L3", so adding the same lid again
    // rewrites that section.
    std::string section = "iSCSI_L" + std::to_string(pLun->lid);
    return iscsiconf::LockedWriteSection(SPACE_LOCK_ISCSI_LUN_CONF, ISCSI_LUN_CONF, section.c_str(), FillLun, pLun,
                                         0644);
}
