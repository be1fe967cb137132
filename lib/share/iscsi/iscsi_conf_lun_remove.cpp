// Removes one LUN's section; a missing section is no failure.
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

int QORViSCSIConfLunRemove(const ISCSI_LUN *pLun)
{
    if (!pLun) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string section = "iSCSI_L" + std::to_string(pLun->lid);
    return iscsiconf::RemoveSection(ISCSI_LUN_CONF, SPACE_LOCK_ISCSI_LUN_CONF, section.c_str());
}
