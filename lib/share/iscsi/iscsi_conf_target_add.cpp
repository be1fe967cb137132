// Adds or replaces one target's section; keys of an existing section that
// are not the target's stay. Values that would add lines, sections or keys
// the target daemon reads are refused.
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"
#include "qorv_spacelock.h"

static bool FillTarget(PQLIBSZHASH *ppsh, const void *pArg)
{
    const auto *t = static_cast<const ISCSI_TARGET *>(pArg);
    static const char *const rgszAuthen[] = {"no", "yes", "yes"};
    static const char *const rgszMutual[] = {"no", "no", "yes"};
    const std::pair<const char *, std::string> pairs[] = {
        {"tid", std::to_string(t->tid)},
        {"name", t->szName},
        {"iqn", t->szIQN},
        {"enabled", t->blEnabled ? "yes" : "no"},
        {"hdr_chksum", t->blHdrDigest ? "yes" : "no"},
        {"data_chksum", t->blDataDigest ? "yes" : "no"},
        {"authen", rgszAuthen[t->iAuthType]},
        {"mutual", rgszMutual[t->iAuthType]},
        {"username", t->szUser},
        {"password", t->szPassword},
        {"mutual_username", t->szMutualUser},
        {"mutual_password", t->szMutualPassword},
        {"send_seg_bytes", std::to_string(t->nSendSegBytes)},
        {"recv_seg_bytes", std::to_string(t->nRecvSegBytes)},
        {"max_sessions", std::to_string(t->nMaxSessions)},
        {"bkp_obj", t->blBackup ? "1" : "0"},
    };
    return iscsiconf::SetPairs(ppsh, pairs);
}

// Each text field must end inside its field and be one clean value.
static bool TargetOk(const ISCSI_TARGET *t)
{
    const std::pair<const char *, size_t> fields[] = {
        {t->szName, sizeof(t->szName)},
        {t->szIQN, sizeof(t->szIQN)},
        {t->szUser, sizeof(t->szUser)},
        {t->szPassword, sizeof(t->szPassword)},
        {t->szMutualUser, sizeof(t->szMutualUser)},
        {t->szMutualPassword, sizeof(t->szMutualPassword)},
    };
    for (const auto &f : fields) {
        if (strnlen(f.first, f.second) == f.second || !iscsiconf::ValueOk(f.first)) {
            return false;
        }
    }
    return t->iAuthType >= ISCSI_AUTH_NONE && t->iAuthType <= ISCSI_AUTH_MUTUAL_CHAP;
}

int QORViSCSIConfTargetAdd(const ISCSI_TARGET *pTarget)
{
    if (!pTarget || !TargetOk(pTarget)) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string section = "iSCSI_T" + std::to_string(pTarget->tid);
    // The CHAP secrets are in clear: owner only.
    return iscsiconf::LockedWriteSection(SPACE_LOCK_ISCSI_TRG_CONF, ISCSI_TARGET_CONF, section.c_str(), FillTarget,
                                         pTarget, 0600);
}
