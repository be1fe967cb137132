// Adds or replaces the access of one initiator to one target.
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

static bool FillAcl(PQLIBSZHASH *ppsh, const void *pArg)
{
    // pArg must point to an int. The authority is stored as its decimal text under "authority".
    return QLIBCSzHashSetValue(ppsh, "authority", std::to_string(*static_cast<const int *>(pArg)).c_str()) >= 0;
}

int QORViSCSIConfACLAdd(int tid, const char *szInitiator, int authority)
{
    // Accepts tid from 1 to 256 and authority from 0 to 3, and the initiator must pass NamePartOk
    // because it becomes part of the section name.
    if (tid < 1 || tid > 256 || !szInitiator || !*szInitiator || authority < 0 || authority > 3 ||
        !iscsiconf::NamePartOk(szInitiator)) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // For example, tid 5 with initiator "iqn.x" gives section "iSCSI_ACL_T5_iqn.x".
    std::string section = "iSCSI_ACL_T" + std::to_string(tid) + "_" + szInitiator;
    if (section.size() > ISCSI_SECTION_NAME_MAX) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(128);
    if (!psh) {
        QLIB_LOGERR("Failed to alloc pshHash");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int ret = -1;
    {
        iscsiconf::Lock lock(SPACE_LOCK_ISCSI_ACL_CONF);
        if (lock.Held()) {
            ret = iscsiconf::WriteSection(ISCSI_ACL_CONF, section.c_str(), &psh, FillAcl, &authority, 0644);
        }
    }
    QLIBCSzHashFree(psh);
    return ret;
}
