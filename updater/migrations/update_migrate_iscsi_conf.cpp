// The single iSCSI file of old releases becomes targets, LUNs, mappings
// and access lists of the current files, written only through their
// writers. A target whose later parts cannot be added is taken out again;
// the old file then stays, so nothing of it is lost. A unit without the
// old file, or one that has the new files, has nothing to convert.
//
// Every converted target admits the default initiator entry; its name is
// the setting "iscsi_default_acl" of the migration settings.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "migrations.h"
#include "migrations_internal.h"
#include "migrations_secrets_internal.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_iscsi.h"

namespace
{

const char *const kOldConf = "/etc/iscsitrg.conf";
const char *const kOldConfBak = "/etc/iscsitrg.conf.bak";
const char *const kDefaultAcl = "iqn.2000-01.com.quorvane:default.acl";
// Authority of the default entry: read and write.
constexpr int kDefaultAclAuthority = 3;

const char *const kRequired[] = {
    "tid",         "name",           "enabled",        "rootpath",        "bytes",           "authen",
    "username",    "password",       "mutual",         "mutual_username", "mutual_password", "hdr_chksum",
    "data_chksum", "send_seg_bytes", "recv_seg_bytes",
};

bool IsYes(const char *sz)
{
    return sz && strcasecmp(sz, "yes") == 0;
}
bool IsNo(const char *sz)
{
    return sz && strcasecmp(sz, "no") == 0;
}

// Cuts on purpose: the old file set no length on its values, and a value
// longer than the record's field is taken cut rather than losing the target.
template <size_t N> void Copy(char (&dst)[N], const char *szSrc, size_t cchMax)
{
    size_t cch = strnlen(szSrc, cchMax < N - 1 ? cchMax : N - 1);
    memcpy(dst, szSrc, cch);
    dst[cch] = '\0';
}

unsigned long Unsigned(const char *sz)
{
    return sz ? strtoul(sz, nullptr, 10) : 0;
}

bool NothingToConvert()
{
    struct stat st;
    return stat(kOldConf, &st) != 0 || !S_ISREG(st.st_mode) || access(ISCSI_TARGET_CONF, F_OK) == 0 ||
           access(ISCSI_MAPPING_CONF, F_OK) == 0 || errno != ENOENT;
}

// Takes back what was added of one target, in the order target, access
// list, LUN.
void RollBack(const ISCSI_TARGET &target, const char *szAcl, const ISCSI_LUN *pLun)
{
    if (QORViSCSIConfTargetRemove(&target) != 0) {
        QLIB_LOGERR("Failed to RollBack target tid:%d", target.tid);
    }
    if (szAcl && QORViSCSIConfACLRemove(target.tid, szAcl) != 0) {
        QLIB_LOGERR("Failed to RollBack acl of target tid:%d", target.tid);
    }
    if (pLun && QORViSCSIConfLunRemove(pLun) != 0) {
        QLIB_LOGERR("Failed to RollBack lun lid:%d", pLun->lid);
    }
}

// The most targets the unit takes; generated names count up to it. 0 when
// the setting is missing or bad.
int MaxTargets()
{
    char szMax[32] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "max_iscsitrgs", szMax, sizeof(szMax), 0) < 0) {
        QLIB_LOGERR("Failed to get max_iscsitrgs from %s", QLIB_INFO_FILE);
        return 0;
    }
    int nMax = atoi(szMax);
    if (nMax < 1) {
        QLIB_LOGERR("INVALID VALUE max_iscsitrgs:%d", nMax);
        return 0;
    }
    return nMax;
}

// Reads section i of the old file into pairs and checks that it holds every
// required key and a usable tid. The tid, or 0 when the section is skipped.
int ReadSection(const char *szSection, int i, PQLIBSZHASH *ppPairs)
{
    QLIBCSzHashClear(*ppPairs);
    if (QLIBCFileGetSection(kOldConf, szSection, ppPairs) <= 0) {
        QLIB_LOGERR("Failed to get section '%s' of %s, errno=0X%X", szSection, kOldConf, QLIBCErrGet());
        return 0;
    }
    for (int k = 0; k < static_cast<int>(sizeof(kRequired) / sizeof(kRequired[0])); ++k) {
        if (!QLIBCSzHashGetValue(*ppPairs, kRequired[k])) {
            QLIB_LOGERR("Failed to get %s in %s, the %d section %d item is NULL, errno=0X%X", kRequired[k], kOldConf, i,
                        k, QLIBCErrGet());
            return 0;
        }
    }
    int tid = atoi(QLIBCSzHashGetValue(*ppPairs, "tid"));
    if (tid < 1 || tid > 256) {
        QLIB_LOGERR("Failed, In-Valid tid %d, for %s in %s", tid, QLIBCSzHashGetValue(*ppPairs, "name"), kOldConf);
        return 0;
    }
    return tid;
}

enum class NameResult { Found, Skip, Exhausted };

// The first free name "Target-<n>" from *pIndex on, which stays the start of
// the next search. Running past the unit's most targets ends the whole
// conversion; a name that cannot be checked skips only this target.
NameResult NextTargetName(int *pIndex, int nMax, const char *szIqn, std::string &strName)
{
    for (;;) {
        strName = "Target-" + std::to_string(*pIndex);
        int taken = QORViSCSIIsTargetNameExist(strName.c_str());
        if (taken < 0) {
            QLIB_LOGERR("Failed to Check target Name:%s Exist or Not", strName.c_str());
            return NameResult::Skip;
        }
        if (taken == 0) {
            return NameResult::Found;
        }
        if (++*pIndex > nMax) {
            QLIB_LOGERR("Failed to generate Target Name for %s in %s, targetNameIndex:%d exceed max_targets:%d", szIqn,
                        kOldConf, *pIndex, nMax);
            return NameResult::Exhausted;
        }
    }
}

// The target and its LUN as the old section describes them. False when the
// LUN's path is neither a device nor a file on a volume.
bool BuildTarget(PQLIBSZHASH pPairs, int tid, const std::string &strName, ISCSI_TARGET &target, ISCSI_LUN &lun)
{
    auto get = [&](const char *szKey) { return QLIBCSzHashGetValue(pPairs, szKey); };
    target.tid = tid;
    Copy(target.szName, strName.c_str(), 255);
    Copy(target.szIQN, get("name"), 255);
    target.blEnabled = IsYes(get("enabled"));
    target.blHdrDigest = IsYes(get("hdr_chksum"));
    target.blDataDigest = IsYes(get("data_chksum"));
    target.nRecvSegBytes = static_cast<int>(Unsigned(get("recv_seg_bytes")));
    target.nSendSegBytes = static_cast<int>(Unsigned(get("send_seg_bytes")));
    target.nMaxSessions = get("max_sessions") ? static_cast<int>(Unsigned(get("max_sessions"))) : 1;
    if (IsNo(get("authen"))) {
        target.iAuthType = ISCSI_AUTH_NONE;
    } else {
        target.iAuthType = IsNo(get("mutual")) ? ISCSI_AUTH_CHAP : ISCSI_AUTH_MUTUAL_CHAP;
        Copy(target.szUser, get("username"), 63);
        Copy(target.szPassword, get("password"), 63);
        if (target.iAuthType == ISCSI_AUTH_MUTUAL_CHAP) {
            Copy(target.szMutualUser, get("mutual_username"), 63);
            Copy(target.szMutualPassword, get("mutual_password"), 63);
        }
    }
    lun.lid = tid;
    lun.blPreAlloc = IsYes(get("pre_alloc"));
    lun.ullSize = strtoull(get("bytes"), nullptr, 10);
    Copy(lun.szName, target.szIQN, 255);
    const char *szPath = get("rootpath");
    Copy(lun.szRootPath, szPath, 4094);
    if (!*szPath || strncmp(szPath, "/dev", 4) == 0) {
        lun.iDevType = ISCSI_DEV_BLOCK;
    } else if (strncmp(szPath, "/volume", 7) == 0) {
        lun.iDevType = ISCSI_DEV_FILE;
    } else {
        QLIB_LOGERR("unknown device type: [%s]", szPath);
        return false;
    }
    return true;
}

// Adds the target, its access list, its LUN and the mapping through the
// current writers, taking back what was added when a later part fails.
// False when the target did not go in whole.
bool AddTarget(const ISCSI_TARGET &target, const ISCSI_LUN &lun, const char *szAcl, int mapped)
{
    if (QORViSCSIConfTargetAdd(&target) != 0) {
        QLIB_LOGERR("Failed to Update target tid:%d, iqn:%s", target.tid, target.szIQN);
        return false;
    }
    if (QORViSCSIConfACLAdd(target.tid, szAcl, kDefaultAclAuthority) != 0) {
        QLIB_LOGERR("Failed to Update acl of target tid:%d", target.tid);
        RollBack(target, nullptr, nullptr);
        return false;
    }
    if (QORViSCSIConfLunAdd(&lun) != 0) {
        QLIB_LOGERR("Failed to Update lun lid:%d name:%s", lun.lid, lun.szName);
        RollBack(target, szAcl, nullptr);
        return false;
    }
    if (QORViSCSIConfMappingAdd(target.tid, lun.lid, mapped) != 0) {
        QLIB_LOGERR("Failed to Update mapping lun lid:%d to target tid:%d as mapped_lun:%d", lun.lid, target.tid,
                    mapped);
        RollBack(target, szAcl, &lun);
        return false;
    }
    return true;
}

int Convert()
{
    MIGRSzList sections(QLIBCSzListAlloc(1024));
    if (!sections.psl) {
        QLIB_LOGERR("Failed to QLIBCSzListAlloc, errno=0X%X", QLIBCErrGet());
        return -1;
    }
    if (QLIBCFileEnumSection(kOldConf, &sections.psl) < 0) {
        QLIB_LOGERR("Failed to QLIBCFileEnumSection %s, errno=0X%X", kOldConf, QLIBCErrGet());
        return -1;
    }
    MIGRSzHash pairs(QLIBCSzHashAlloc(1024));
    if (!pairs.psh) {
        return -1;
    }
    const int nMax = MaxTargets();
    if (nMax < 1) {
        return -1;
    }
    const std::string strAcl = MIGRSettingGet("iscsi_default_acl", kDefaultAcl);
    int nameIndex = 1;
    // A target that had to be taken out keeps the old file in place, so
    // that nothing of it is lost.
    bool rolledBack = false;
    for (int i = 0; i < static_cast<int>(sections.psl->nItem); ++i) {
        int tid = ReadSection(QLIBCSzListGet(sections.psl, i), i, &pairs.psh);
        if (tid == 0) {
            continue;
        }
        std::string strName;
        NameResult named = NextTargetName(&nameIndex, nMax, QLIBCSzHashGetValue(pairs.psh, "name"), strName);
        if (named == NameResult::Exhausted) {
            return -1;
        }
        if (named == NameResult::Skip) {
            continue;
        }
        ISCSI_TARGET target = {};
        ISCSI_LUN lun = {};
        if (!BuildTarget(pairs.psh, tid, strName, target, lun)) {
            explicit_bzero(&target, sizeof(target));
            continue;
        }
        const char *szLun = QLIBCSzHashGetValue(pairs.psh, "lun");
        if (!AddTarget(target, lun, strAcl.c_str(), szLun ? atoi(szLun) : 0)) {
            rolledBack = true;
        }
        explicit_bzero(&target, sizeof(target));
    }
    if (!rolledBack && rename(kOldConf, kOldConfBak) != 0) {
        QLIB_LOGERR("Failed to Re-Name %s to %s", kOldConf, kOldConfBak);
    }
    return 0;
}

} // namespace

int UpdateMigrateISCSIConf()
{
    int ret = NothingToConvert() ? 0 : Convert();
    QLIB_LOGERR("%s, err=%d", "UpdateMigrateISCSIConf", ret);
    return ret;
}
