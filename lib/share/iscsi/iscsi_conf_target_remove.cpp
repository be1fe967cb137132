// Removes one target's section, then its access lists; the target file's
// lock is given back before the access-list file's is taken.
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

int QORViSCSIConfTargetRemove(const ISCSI_TARGET *pTarget)
{
    if (!pTarget) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string section = "iSCSI_T" + std::to_string(pTarget->tid);
    if (iscsiconf::RemoveSection(ISCSI_TARGET_CONF, SPACE_LOCK_ISCSI_TRG_CONF, section.c_str()) < 0) {
        return -1;
    }
    return QORViSCSIConfTargetACLsRemove(pTarget->tid);
}
