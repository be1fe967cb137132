// Removes every access-list section of one target, under the access-list
// file's lock. A section name that is no access-list name fails the call.
#include <cstdio>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

// Before anything is read, a tid outside 1 to 256 is refused and the error code is set, so nothing
// is locked or touched.
int QORViSCSIConfTargetACLsRemove(int tid)
{
    if (tid < 1 || tid > 256) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    // The lock is held to the end of the function, so the sections are listed and then removed
    // without the access-list file changing between the two steps.
    iscsiconf::Lock lock(SPACE_LOCK_ISCSI_ACL_CONF);
    if (!lock.Held()) {
        return -1;
    }
    PQLIBSZLIST psl = nullptr;
    int cSection = iscsiconf::SectionEnum(ISCSI_ACL_CONF, &psl);
    if (cSection < 0) {
        QLIB_LOGERR("Failed to enum acls' sections, errno=0X%X", QLIBCErrGet());
        return -1;
    }
    int ret = 0;
    // The names were all listed before the first removal. The loop stops at the first name it
    // cannot parse or the first removal that fails. Sections already removed stay removed, and the
    // list is freed on every path.
    for (int i = 0; i < cSection; i++) {
        std::string section = QLIBCSzListGet(psl, i);
        int nTid = 0;
        char szInitiator[256] = {};
        // For example, "iSCSI_ACL_T3_iqn.x" gives tid 3. A name with nothing after "T3_" parses
        // only one field, so the call fails.
        if (sscanf(section.c_str(), "iSCSI_ACL_T%d_%255s", &nTid, szInitiator) != 2) {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            QLIB_LOGERR("Failed to get tid and InitiatorIQN form %s", section.c_str());
            ret = -1;
            break;
        }
        if (nTid != tid) {
            continue;
        }
        if (QLIBCFileRemoveSection(ISCSI_ACL_CONF, section.c_str()) < 0) {
            QLIB_LOGERR("Failed to remove section: %s from " ISCSI_ACL_CONF ", errno=0x%X", section.c_str(),
                        QLIBCErrGet());
            ret = -1;
            break;
        }
    }
    QLIBCSzListFree(psl);
    return ret;
}
