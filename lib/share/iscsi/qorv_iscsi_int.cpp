// Helpers shared by the iSCSI configuration operations, and the loaders of
// targets, LUNs and mappings that QORViSCSIConfGet runs one after another.
#include "qorv_iscsi_int.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qlib_err.h"
#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_spacelock.h"

namespace iscsiconf
{

namespace
{

// Each key is written as a tab, then key=value, then a newline.
const char kPairFormat[] = "\t%s=%s\n";

// The target file holds the CHAP secrets. Its rewrites keep the file's
// mode, so one an older release left readable by all is shut before any
// write; the other files hold no secret and keep theirs.
bool ShutSecrets(const char *szFile)
{
    // Any file other than the target file passes untouched. The target file passes only when it
    // could be set to mode 0600.
    if (strcmp(szFile, ISCSI_TARGET_CONF) != 0 || QLIBCFdMakePrivate(szFile, 0600) == 0) {
        return true;
    }
    QLIB_LOGERR("Failed to make %s private, errno=%d", szFile, errno);
    QLIB_ERR_SET(ERR_OPEN);
    return false;
}

// Both holders free their list or hash when the scope ends, so each early return in LoadSections
// frees what it allocated.
struct SzListPtr {
    PQLIBSZLIST p = nullptr;
    ~SzListPtr() { QLIBCSzListFree(p); }
};
struct SzHashPtr {
    PQLIBSZHASH p = nullptr;
    ~SzHashPtr() { QLIBCSzHashFree(p); }
};

bool InList(int n, const int *pList, int cList)
{
    for (int i = 0; i < cList; i++) {
        if (pList[i] == n) {
            return true;
        }
    }
    return false;
}

// A missing key gives 0. Parsing stops at the first non-digit: "12abc" gives 12, and "abc" gives
// 0.
int IntOf(PQLIBSZHASH psh, const char *szKey)
{
    const char *sz = QLIBCSzHashGetValue(psh, szKey);
    return sz ? static_cast<int>(strtol(sz, nullptr, 10)) : 0;
}

// False when either the wanted text or the stored value is null. Otherwise the two are compared
// case-sensitively.
bool TextEq(const char *szWant, PQLIBSZHASH psh, const char *szKey)
{
    const char *sz = QLIBCSzHashGetValue(psh, szKey);
    return szWant && sz && strcmp(szWant, sz) == 0;
}

// A full load, alone or with the relation filter, leaves out what is
// marked as a backup object; narrower requests do not look at the mark.
bool BackupRule(int flags)
{
    // For example, ISCSI_FILTER_ALL | ISCSI_FILTER_RELATED gives true. In that case the loaders
    // skip backup objects and ignore the tid, lid, name and path fields of the filter.
    return (flags & ~ISCSI_FILTER_RELATED) == ISCSI_FILTER_ALL;
}

// Case-insensitive: "YES" and "Yes" count. Null and any other text count as no.
bool IsYes(const char *sz)
{
    return sz && strcasecmp(sz, "yes") == 0;
}

// A required key: logged with the file when absent.
const char *Required(PQLIBSZHASH psh, const char *szKey, const char *szFile)
{
    // The caller must stop when this returns null. The error code is already set by then.
    const char *sz = QLIBCSzHashGetValue(psh, szKey);
    if (!sz) {
        QLIB_ERR_SET(ERR_NOT_FOUND);
        QLIB_LOGERR("Failed to get %s in %s, errno=0X%X", szKey, szFile, QLIBCErrGet());
    }
    return sz;
}

// Copies a loaded value into its field; a value that does not fit fails
// rather than leaving a cut secret or name behind. The file, not the
// caller's buffer, is at fault then: the code says the file is bad.
bool CopyField(char *szField, size_t cbField, const char *szValue, const char *szKey)
{
    if (QLIBCCopyOut(szField, cbField, szValue) != 0) {
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        QLIB_LOGERR("Value of %s too long: %zu bytes", szKey, strlen(szValue));
        return false;
    }
    return true;
}

// Runs build over each section of a file under its lock; build appends the
// record or skips the section (1 taken, 0 skipped, -1 failed).
template <typename B> int LoadSections(const char *szFile, int nLockId, const char *szWhat, B build)
{
    // Every section is read under the one lock, so a load never mixes two versions of a file. A
    // failed lock returns -1 without touching the list.
    Lock lock(nLockId);
    if (!lock.Held()) {
        return -1;
    }
    SzListPtr sections;
    int cSection = SectionEnum(szFile, &sections.p);
    if (cSection < 0) {
        QLIB_LOGERR("Failed to enum %s' sections, errno=0X%X", szWhat, QLIBCErrGet());
        return -1;
    }
    SzHashPtr hash;
    for (int i = 0; i < cSection; i++) {
        const char *szSection = QLIBCSzListGet(sections.p, i);
        // A fresh hash for each section keeps the keys of one section out of the next. A key
        // missing from this section then reads as absent.
        QLIBCSzHashFree(hash.p);
        hash.p = QLIBCSzHashAlloc(512);
        if (!hash.p) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (QLIBCFileGetSection(szFile, szSection, &hash.p) < 0) {
            QLIB_LOGERR("Failed to get section '%s' of %s, errno=0X%X", szSection, szFile, QLIBCErrGet());
            return -1;
        }
        // A single failed record aborts the whole load. Skipped sections (0) and taken ones (1)
        // both go on.
        if (build(hash.p) < 0) {
            return -1;
        }
    }
    // Returns 0 however many records were taken. The callers count them through the lists instead.
    return 0;
}

} // namespace

Lock::Lock(int nId)
{
    // A negative id means the lock was not obtained, so Held() reports false and the destructor
    // unlocks nothing.
    m_semId = QORVSpaceLock(nId, 10);
    if (m_semId < 0) {
        // Only the wording of the log differs between the target lock and the others.
        if (nId == SPACE_LOCK_ISCSI_TRG_CONF) {
            QLIB_LOGERR("failed to lock iscsi target, qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        } else {
            QLIB_LOGERR("failed to lock iscsi action, qorverr=[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
    }
}

Lock::~Lock()
{
    // Only a lock that was obtained is given back, so a failed constructor leaves nothing to
    // release.
    if (m_semId >= 0) {
        QORVSpaceUnlock(m_semId);
    }
}

bool IsRegular(const char *szFile)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as regular. A missing file
    // or a directory does not.
    return stat(szFile, &st) == 0 && S_ISREG(st.st_mode);
}

int SectionEnum(const char *szFile, PQLIBSZLIST *ppsl)
{
    // A missing file is taken as an empty one: 0 sections, and *ppsl is not set.
    if (!IsRegular(szFile)) {
        return 0;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        QLIB_LOGERR("Failed to QLIBCSzListAlloc, errno=0X%X", QLIBCErrGet());
        return -1;
    }
    if (QLIBCFileEnumSection(szFile, &psl) < 0) {
        QLIB_LOGERR("Failed to QLIBCFileEnumSection %s, errno=0X%X", szFile, QLIBCErrGet());
        QLIBCSzListFree(psl);
        return -1;
    }
    *ppsl = psl;
    // On success the caller owns the list and must free it.
    return static_cast<int>(psl->nItem);
}

bool ValueOk(const char *sz)
{
    // A null pointer skips the loop and fails at the return. An empty string passes. Tab and
    // newline are below 0x20, so they fail.
    for (; sz && *sz; sz++) {
        unsigned char c = static_cast<unsigned char>(*sz);
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return sz != nullptr;
}

bool NamePartOk(const char *sz)
{
    // "]" would end a section name early and "=" would split a key, so a part holding either is
    // refused.
    return ValueOk(sz) && !strpbrk(sz, "]=");
}

int WriteSection(const char *szFile, const char *szSection, PQLIBSZHASH *ppsh,
                 bool (*fill)(PQLIBSZHASH *, const void *), const void *pArg, unsigned mode)
{
    int nOld = 0;
    bool bRegular = IsRegular(szFile);
    if (bRegular) {
        // The existing section is read first so that fill only overlays its own keys. Other keys
        // survive the rewrite. nOld > 0 means the section was found.
        nOld = QLIBCFileGetSection(szFile, szSection, ppsh);
        if (nOld < 0) {
            QLIB_LOGERR("Failed to get section: %s from %s, errno=0x%X", szSection, szFile, QLIBCErrGet());
            return -1;
        }
    }
    // Any failure of fill is reported as out of memory, since SetPairs fails only when the hash
    // cannot grow.
    if (!fill(ppsh, pArg)) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    // The secrets file is closed to others before the first write. A file about to be created
    // needs no shutting, since it gets mode directly.
    if (bRegular && !ShutSecrets(szFile)) {
        return -1;
    }
    if (nOld > 0) {
        // The section is replaced under its own name, keeping its place in the file.
        if (QLIBCFileSetSection(szFile, szSection, szSection, *ppsh, kPairFormat) < 0) {
            QLIB_LOGERR("Failed to set section: %s from %s, errno=0x%X", szSection, szFile, QLIBCErrGet());
            return -1;
        }
        return 0;
    }
    if (!bRegular) {
        // O_CREAT without O_TRUNC: the file is only created here with mode, and the section is
        // added by the call below.
        int fd = open(szFile, O_WRONLY | O_CREAT | O_CLOEXEC, mode);
        if (fd < 0) {
            QLIB_ERR_SET(0x8100);
            QLIB_LOGERR("Failed to touch %s", szFile);
            return -1;
        }
        close(fd);
    }
    // A result of 0 is also a failure. ERR_WRITE is set only when the library left no error of its
    // own.
    if (QLIBCFileAddSection(szFile, szSection, *ppsh, kPairFormat) <= 0) {
        if (QLIBCErrGet() == 0) {
            QLIB_ERR_SET(ERR_WRITE);
        }
        QLIB_LOGERR("Failed to add section: %s from %s, errno=0x%X", szSection, szFile, QLIBCErrGet());
        return -1;
    }
    return 0;
}

int LockedWriteSection(int nLockId, const char *szFile, const char *szSection,
                       bool (*fill)(PQLIBSZHASH *, const void *), const void *pArg, unsigned mode)
{
    Lock lock(nLockId);
    if (!lock.Held()) {
        return -1;
    }
    // The hash belongs to this call and is freed whatever WriteSection returns, still under the
    // lock.
    PQLIBSZHASH psh = QLIBCSzHashAlloc(128);
    if (!psh) {
        QLIB_LOGERR("Failed to alloc pshHash");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    int ret = WriteSection(szFile, szSection, &psh, fill, pArg, mode);
    QLIBCSzHashFree(psh);
    return ret;
}

bool SetPairs(PQLIBSZHASH *ppsh, std::span<const std::pair<const char *, std::string>> pairs)
{
    for (const auto &p : pairs) {
        // Keys are set in array order. On the first failure the keys set so far stay in the hash.
        if (QLIBCSzHashSetValue(ppsh, p.first, p.second.c_str()) < 0) {
            return false;
        }
    }
    return true;
}

int RemoveSection(const char *szFile, int nLockId, const char *szSection)
{
    Lock lock(nLockId);
    if (!lock.Held()) {
        return -1;
    }
    // A missing file is no failure. For the target file, shutting the secrets comes before the
    // removal, and either failing gives -1.
    if (IsRegular(szFile) && (!ShutSecrets(szFile) || QLIBCFileRemoveSection(szFile, szSection) < 0)) {
        QLIB_LOGERR("Failed to remove section: %s from %s, errno=0x%X", szSection, szFile, QLIBCErrGet());
        return -1;
    }
    return 0;
}

int TargetLoad(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf)
{
    const int flags = pFilter->iFlags;
    auto build = [&](PQLIBSZHASH psh) -> int {
        int tid = IntOf(psh, "tid");
        // Under the backup rule, only sections with bkp_obj 1 are skipped. Otherwise a single tid
        // wins over the tid list, and the list is ignored when it is null or empty. The name and
        // IQN tests are added to either.
        if (BackupRule(flags)) {
            if (IntOf(psh, "bkp_obj") == 1) {
                return 0;
            }
        } else {
            if (flags & ISCSI_FILTER_TID) {
                if (tid != pFilter->tid) {
                    return 0;
                }
            } else if ((flags & ISCSI_FILTER_TID_LIST) && pFilter->pTidList && pFilter->nTid > 0 &&
                       !InList(tid, pFilter->pTidList, pFilter->nTid)) {
                return 0;
            }
            if ((flags & ISCSI_FILTER_TARGET_NAME) && !TextEq(pFilter->szTargetName, psh, "name")) {
                return 0;
            }
            if ((flags & ISCSI_FILTER_IQN) && !TextEq(pFilter->szIQN, psh, "iqn")) {
                return 0;
            }
        }
        // These keys must exist in every target section that is kept. max_sessions and bkp_obj may
        // be absent.
        static const char *const rgszKey[] = {"tid",
                                              "name",
                                              "iqn",
                                              "enabled",
                                              "authen",
                                              "username",
                                              "password",
                                              "mutual",
                                              "mutual_username",
                                              "mutual_password",
                                              "hdr_chksum",
                                              "data_chksum",
                                              "send_seg_bytes",
                                              "recv_seg_bytes"};
        for (const char *szKey : rgszKey) {
            if (!Required(psh, szKey, ISCSI_TARGET_CONF)) {
                QLIB_LOGERR("Failed to create target structure, tid:%d", tid);
                return -1;
            }
        }
        // The record stays in the unique_ptr until it is appended, so each failure below frees it.
        std::unique_ptr<ISCSI_TARGET> rec(new (std::nothrow) ISCSI_TARGET());
        if (!rec) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QLIB_LOGERR("Failed to calloc, errno=%m");
            return -1;
        }
        rec->tid = tid;
        // blEnabledLoaded keeps the value as read, next to blEnabled.
        rec->blEnabled = rec->blEnabledLoaded = IsYes(QLIBCSzHashGetValue(psh, "enabled"));
        rec->blHdrDigest = IsYes(QLIBCSzHashGetValue(psh, "hdr_chksum"));
        rec->blDataDigest = IsYes(QLIBCSzHashGetValue(psh, "data_chksum"));
        rec->blBackup = IntOf(psh, "bkp_obj");
        rec->nSendSegBytes = IntOf(psh, "send_seg_bytes");
        rec->nRecvSegBytes = IntOf(psh, "recv_seg_bytes");
        // A missing max_sessions gives 1, while a present but non-numeric one gives 0.
        rec->nMaxSessions = QLIBCSzHashGetValue(psh, "max_sessions") ? IntOf(psh, "max_sessions") : 1;
        bool ok = CopyField(rec->szName, sizeof(rec->szName), QLIBCSzHashGetValue(psh, "name"), "name") &&
                  CopyField(rec->szIQN, sizeof(rec->szIQN), QLIBCSzHashGetValue(psh, "iqn"), "iqn");
        rec->iAuthType = ISCSI_AUTH_NONE;
        // Any authen value other than "no", such as "yes", means CHAP. Only then are the user and
        // password copied, and only a mutual value other than "no" adds the mutual pair. The keys
        // were checked above, so none of these values is null.
        if (ok && strcasecmp(QLIBCSzHashGetValue(psh, "authen"), "no") != 0) {
            rec->iAuthType = ISCSI_AUTH_CHAP;
            ok = CopyField(rec->szUser, sizeof(rec->szUser), QLIBCSzHashGetValue(psh, "username"), "username") &&
                 CopyField(rec->szPassword, sizeof(rec->szPassword), QLIBCSzHashGetValue(psh, "password"), "password");
            if (ok && strcasecmp(QLIBCSzHashGetValue(psh, "mutual"), "no") != 0) {
                rec->iAuthType = ISCSI_AUTH_MUTUAL_CHAP;
                ok = CopyField(rec->szMutualUser, sizeof(rec->szMutualUser),
                               QLIBCSzHashGetValue(psh, "mutual_username"), "mutual_username") &&
                     CopyField(rec->szMutualPassword, sizeof(rec->szMutualPassword),
                               QLIBCSzHashGetValue(psh, "mutual_password"), "mutual_password");
            }
        }
        if (!ok) {
            QLIB_LOGERR("Failed to create target structure, tid:%d", tid);
            return -1;
        }
        // The list owns the record from here on.
        Append(pConf->pTargetList, rec.release());
        pConf->nTargetCount++;
        return 1;
    };
    // On failure the whole target list is freed and the count set to 0, including records it held
    // before this call.
    if (LoadSections(ISCSI_TARGET_CONF, SPACE_LOCK_ISCSI_TRG_CONF, "targets", build) < 0) {
        FreeList(pConf->pTargetList);
        pConf->nTargetCount = 0;
        return -1;
    }
    // The count covers every record in the list, not only those this call added.
    return pConf->nTargetCount;
}

int LunLoad(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf)
{
    const int flags = pFilter->iFlags;
    auto build = [&](PQLIBSZHASH psh) -> int {
        int lid = IntOf(psh, "lid");
        if (BackupRule(flags)) {
            if (IntOf(psh, "bkp_obj") == 1) {
                return 0;
            }
        } else if (!(flags & ISCSI_FILTER_LID) && (flags & ISCSI_FILTER_LID_LIST) && pFilter->pLidList &&
                   pFilter->nLid > 0) {
            // A listed lid is taken whatever the other tests say.
            if (!InList(lid, pFilter->pLidList, pFilter->nLid)) {
                return 0;
            }
        } else {
            if ((flags & ISCSI_FILTER_LID) && lid != pFilter->lid) {
                return 0;
            }
            if ((flags & ISCSI_FILTER_ROOTPATH) && !TextEq(pFilter->szRootPath, psh, "rootpath")) {
                return 0;
            }
            if ((flags & ISCSI_FILTER_LUN_NAME) && !TextEq(pFilter->szLunName, psh, "name")) {
                return 0;
            }
        }
        // Required only for sections that passed the filter. A skipped section may lack them.
        for (const char *szKey : {"lid", "name", "rootpath", "bytes", "pre_alloc"}) {
            if (!Required(psh, szKey, ISCSI_LUN_CONF)) {
                return -1;
            }
        }
        std::unique_ptr<ISCSI_LUN> rec(new (std::nothrow) ISCSI_LUN());
        if (!rec) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QLIB_LOGERR("Failed to calloc, errno=%m");
            return -1;
        }
        rec->lid = lid;
        rec->ullSize = strtoull(QLIBCSzHashGetValue(psh, "bytes"), nullptr, 10);
        rec->blPreAlloc = IsYes(QLIBCSzHashGetValue(psh, "pre_alloc"));
        rec->blBackup = IntOf(psh, "bkp_obj");
        rec->blVAAI = IsYes(QLIBCSzHashGetValue(psh, "vaai_support"));
        const char *szRoot = QLIBCSzHashGetValue(psh, "rootpath");
        // The type comes from the path prefix: "/dev…" or an empty path gives a block device, and
        // "/volume…" gives a file. Any other prefix fails the whole load, not only this LUN.
        if (strncmp(szRoot, "/dev", 4) == 0 || !*szRoot) {
            rec->iDevType = ISCSI_DEV_BLOCK;
        } else if (strncmp(szRoot, "/volume", 7) == 0) {
            rec->iDevType = ISCSI_DEV_FILE;
        } else {
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            QLIB_LOGERR("unknown device type: [%s]", szRoot);
            return -1;
        }
        if (!CopyField(rec->szName, sizeof(rec->szName), QLIBCSzHashGetValue(psh, "name"), "name") ||
            !CopyField(rec->szRootPath, sizeof(rec->szRootPath), szRoot, "rootpath")) {
            return -1;
        }
        Append(pConf->pLunList, rec.release());
        pConf->nLunCount++;
        return 1;
    };
    if (LoadSections(ISCSI_LUN_CONF, SPACE_LOCK_ISCSI_LUN_CONF, "luns", build) < 0) {
        FreeList(pConf->pLunList);
        pConf->nLunCount = 0;
        return -1;
    }
    return pConf->nLunCount;
}

int MappingLoad(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf)
{
    const int flags = pFilter->iFlags;
    auto build = [&](PQLIBSZHASH psh) -> int {
        // Unlike targets and LUNs, the keys are checked before filtering, so a broken mapping
        // section fails the load even when the filter would skip it.
        for (const char *szKey : {"tid", "lid", "lun"}) {
            if (!Required(psh, szKey, ISCSI_MAPPING_CONF)) {
                return -1;
            }
        }
        int tid = IntOf(psh, "tid");
        int lid = IntOf(psh, "lid");
        int lun = IntOf(psh, "lun");
        // The tid, lid and lun tests must all hold. Under the backup rule every mapping is taken,
        // since the bkp_obj mark is not read here.
        if (!BackupRule(flags)) {
            if (((flags & ISCSI_FILTER_TID) && tid != pFilter->tid) ||
                ((flags & ISCSI_FILTER_LID) && lid != pFilter->lid) ||
                ((flags & ISCSI_FILTER_LUN) && lun != pFilter->lun)) {
                return 0;
            }
        }
        auto *rec = new (std::nothrow) ISCSI_MAPPING();
        if (!rec) {
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            QLIB_LOGERR("Failed to calloc, errno=%m");
            return -1;
        }
        rec->tid = tid;
        rec->lid = lid;
        rec->lun = lun;
        Append(pConf->pMappingList, rec);
        pConf->nMappingCount++;
        return 1;
    };
    if (LoadSections(ISCSI_MAPPING_CONF, SPACE_LOCK_ISCSI_MAPPING_CONF, "mappings", build) < 0) {
        FreeList(pConf->pMappingList);
        pConf->nMappingCount = 0;
        return -1;
    }
    return pConf->nMappingCount;
}

// Must run after all three loaders. Each mapping is linked to the first target with its tid and
// the first LUN with its lid, or to null when none is loaded.
void MappingMake(ISCSI_CONF *pConf)
{
    ISCSI_MAPPING *m = pConf->pMappingList;
    // The lists are circular, so the loops are bounded by the counts rather than by reaching null.
    for (int i = 0; m && i < pConf->nMappingCount; i++, m = m->pNext) {
        m->pTarget = nullptr;
        m->pLun = nullptr;
        ISCSI_TARGET *t = pConf->pTargetList;
        for (int j = 0; t && j < pConf->nTargetCount; j++, t = t->pNext) {
            if (t->tid == m->tid) {
                m->pTarget = t;
                break;
            }
        }
        ISCSI_LUN *l = pConf->pLunList;
        for (int j = 0; l && j < pConf->nLunCount; j++, l = l->pNext) {
            if (l->lid == m->lid) {
                m->pLun = l;
                break;
            }
        }
    }
}

namespace
{

// The next record is taken before Unlink clears pNext. The loop runs over the count from before
// the first removal, so each record is looked at exactly once.
template <typename T, typename P> void RemoveIf(T *&head, int &count, P pred)
{
    int n = count;
    T *rec = head;
    for (int i = 0; rec && i < n; i++) {
        T *next = rec->pNext;
        if (pred(rec)) {
            Unlink(head, rec);
            delete rec;
            count--;
        }
        rec = next;
    }
}

} // namespace

// Needs MappingMake first. LUNs and targets that no mapping points at are dropped, and only then
// the mappings lacking either. A target pointed at only by a mapping whose LUN was not found
// therefore stays.
void Filter(ISCSI_CONF *pConf)
{
    // Builds a test that is true when no mapping's chosen pointer, LUN or target, equals the
    // record.
    auto pointedAt = [&](auto pick) {
        return [&, pick](auto *rec) {
            ISCSI_MAPPING *m = pConf->pMappingList;
            for (int i = 0; m && i < pConf->nMappingCount; i++, m = m->pNext) {
                if (pick(m) == rec) {
                    return false;
                }
            }
            return true;
        };
    };
    RemoveIf(pConf->pLunList, pConf->nLunCount, pointedAt([](ISCSI_MAPPING *m) { return m->pLun; }));
    RemoveIf(pConf->pTargetList, pConf->nTargetCount, pointedAt([](ISCSI_MAPPING *m) { return m->pTarget; }));
    RemoveIf(pConf->pMappingList, pConf->nMappingCount, [](ISCSI_MAPPING *m) { return !m->pLun || !m->pTarget; });
}

} // namespace iscsiconf
