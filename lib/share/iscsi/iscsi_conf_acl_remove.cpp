// Removes the access of one initiator to one target; a missing entry is no failure.
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

int QORViSCSIConfACLRemove(int tid, const char *szInitiator)
{
    if (tid < 1 || tid > 256 || !szInitiator || !*szInitiator || !iscsiconf::NamePartOk(szInitiator)) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string section = "iSCSI_ACL_T" + std::to_string(tid) + "_" + szInitiator;
    return iscsiconf::RemoveSection(ISCSI_ACL_CONF, SPACE_LOCK_ISCSI_ACL_CONF, section.c_str());
}
