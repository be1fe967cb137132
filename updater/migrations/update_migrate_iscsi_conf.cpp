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
    char szMax[32] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "max_iscsitrgs", szMax, sizeof(szMax), 0) < 0) {
        QLIB_LOGERR("Failed to get max_iscsitrgs from %s", QLIB_INFO_FILE);
        return -1;
    }
    int nMax = atoi(szMax);
    if (nMax < 1) {
        QLIB_LOGERR("INVALID VALUE max_iscsitrgs:%d", nMax);
        return -1;
    }
    std::string strAcl = MIGRSettingGet("iscsi_default_acl", kDefaultAcl);
    int nameIndex = 1;
    bool rolledBack = false;
    for (int i = 0; i < static_cast<int>(sections.psl->nItem); ++i) {
        const char *szSection = QLIBCSzListGet(sections.psl, i);
        QLIBCSzHashClear(pairs.psh);
        if (QLIBCFileGetSection(kOldConf, szSection, &pairs.psh) <= 0) {
            QLIB_LOGERR("Failed to get section '%s' of %s, errno=0X%X", szSection, kOldConf, QLIBCErrGet());
            continue;
        }
        auto get = [&](const char *szKey) { return QLIBCSzHashGetValue(pairs.psh, szKey); };
        int missing = -1;
        for (int k = 0; k < static_cast<int>(sizeof(kRequired) / sizeof(kRequired[0])); ++k) {
            if (!get(kRequired[k])) {
                missing = k;
                break;
            }
        }
        if (missing >= 0) {
            QLIB_LOGERR("Failed to get %s in %s, the %d section %d item is NULL, errno=0X%X", kRequired[missing],
                        kOldConf, i, missing, QLIBCErrGet());
            continue;
        }
        int tid = atoi(get("tid"));
        if (tid < 1 || tid > 256) {
            QLIB_LOGERR("Failed, In-Valid tid %d, for %s in %s", tid, get("name"), kOldConf);
            continue;
        }
        std::string strName;
        bool skip = false;
        for (;;) {
            strName = "Target-" + std::to_string(nameIndex);
            int taken = QORViSCSIIsTargetNameExist(strName.c_str());
            if (taken < 0) {
                QLIB_LOGERR("Failed to Check target Name:%s Exist or Not", strName.c_str());
                skip = true;
                break;
            }
            if (taken == 0) {
                break;
            }
            if (++nameIndex > nMax) {
                QLIB_LOGERR("Failed to generate Target Name for %s in %s, targetNameIndex:%d exceed max_targets:%d",
                            get("name"), kOldConf, nameIndex, nMax);
                return -1;
            }
        }
        if (skip) {
            continue;
        }
        ISCSI_TARGET target = {};
        ISCSI_LUN lun = {};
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
            continue;
        }
        if (QORViSCSIConfTargetAdd(&target) != 0) {
            QLIB_LOGERR("Failed to Update target tid:%d, iqn:%s", tid, target.szIQN);
            rolledBack = true;
            continue;
        }
        if (QORViSCSIConfACLAdd(tid, strAcl.c_str(), kDefaultAclAuthority) != 0) {
            QLIB_LOGERR("Failed to Update acl of target tid:%d", tid);
            RollBack(target, nullptr, nullptr);
            rolledBack = true;
            continue;
        }
        if (QORViSCSIConfLunAdd(&lun) != 0) {
            QLIB_LOGERR("Failed to Update lun lid:%d name:%s", lun.lid, lun.szName);
            RollBack(target, strAcl.c_str(), nullptr);
            rolledBack = true;
            continue;
        }
        const char *szLun = get("lun");
        int mapped = szLun ? atoi(szLun) : 0;
        if (QORViSCSIConfMappingAdd(tid, lun.lid, mapped) != 0) {
            QLIB_LOGERR("Failed to Update mapping lun lid:%d to target tid:%d as mapped_lun:%d", lun.lid, tid, mapped);
            RollBack(target, strAcl.c_str(), &lun);
            rolledBack = true;
            continue;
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
