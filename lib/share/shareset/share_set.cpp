// Creates a share or changes one, and carries every setting tied to it
// along. A change that has started to move data stores the share blocked
// first; if anything fails after that, the old record goes back unblocked
// (and a folder moved aside for encryption is renamed back), so a failed
// change leaves the share as it was.
#include <ftw.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_backup.h"
#include "qorv_ea.h"
#include "qorv_findex.h"
#include "qorv_fs.h"
#include "qorv_log.h"
#include "qorv_nfs.h"
#include "qorv_service.h"
#include "qorv_shareenc.h"
#include "qorv_sharemove.h"
#include "qorv_shareset.h"
#include "qorv_shareset_int.h"
#include "qorv_usbcopy.h"

namespace
{

enum Kind { KIND_OTHER, KIND_ENCRYPT, KIND_DECRYPT };
enum Plan { PLAN_NONE, PLAN_COPY, PLAN_STORE, PLAN_RENAME };

enum : size_t { ENC_NAME_MAX = 142 };

// The walk's finding: nftw gives its callback no room for a record.
struct EncWalk {
    bool tooLong = false;
};
EncWalk g_encWalk;

bool IsEncMounted(uint32_t status)
{
    return (status & 0x3) == QORV_SHARE_STATUS_ENCRYPTED;
}

// A record copy the operation may change; the caller's stays as given.
PQORVSHARE Dup(const QORVSHARE *pShare)
{
    return QORVShareAlloc(pShare);
}

bool SameVolume(const char *a, const char *b)
{
    char va[64];
    char vb[64];
    return QORVShareVolPathGet(a, va, sizeof(va)) == 0 && QORVShareVolPathGet(b, vb, sizeof(vb)) == 0 &&
           strcmp(va, vb) == 0;
}

} // namespace

int ShareEncNameLenCheck(const char *szPath, const struct stat *pst, int iFlag, struct FTW *pFtw)
{
    (void)pst;
    if (iFlag != FTW_F && iFlag != FTW_D && iFlag != FTW_DP && iFlag != FTW_SL) {
        return 0;
    }
    if (pFtw->level == 0) {
        return 0;
    }
    const char *base = szPath + pFtw->base;
    if (strlen(base) <= ENC_NAME_MAX) {
        return 0;
    }
    bool blDir = iFlag == FTW_D || iFlag == FTW_DP;
    QORVLogSet1(1, 3, blDir ? 0x11800d14 : 0x11800d15, szPath, nullptr, nullptr, nullptr);
    g_encWalk.tooLong = true;
    return 1;
}

namespace
{

// The anonymous FTP root and the default share follow a
// rename; both are written under the info lock.
int FollowInfoKeys(const char *szOldName, const char *szNewName)
{
    char szValue[492] = {};
    int ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "ftpanonymousroot", szValue, sizeof(szValue), 0);
    if (ret < 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    if (ret > 0 && QLIBCUnicodeUTF8StrCaseCmp(szValue, szOldName) == 0 &&
        QLIBCINFOSetKeyValue("ftpanonymousroot", szNewName) != 0) {
        QLIB_LOGERR("QLIBCFileGetKeyValue failed!! qorverr=[0x%04X]", QLIBCErrGet());
        return -1;
    }
    char szDef[32] = {};
    ret = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "defshare", szDef, sizeof(szDef), 0);
    const char *szWrite = nullptr;
    if (ret > 0 && strcmp(szDef, szOldName) == 0) {
        szWrite = szNewName;
    } else if (ret == 0) {
        szWrite = "public";
    }
    if (szWrite && QLIBCINFOSetKeyValue("defshare", szWrite) != 0) {
        QLIB_LOGERR("Failed to set key value(%s=\"%s\").", "defshare", szWrite);
    }
    return 0;
}

// A copy destination of one kind follows a renamed share, where the model
// has that kind.
int FollowCopyDest(const char *szModelKey, int iKind, const char *szOldName, const QORVSHARE *pNew, const char *szLog)
{
    if (!QLIBCConfIsYes(szModelKey)) {
        return 0;
    }
    char szDest[492] = {};
    if (USBCopyDestFolderKeyGet(iKind, szDest, sizeof(szDest)) < 0) {
        QLIB_LOGERR("%s", szLog);
        return -1;
    }
    if (strcmp(szDest, szOldName) == 0 && USBCopySetDestFolder(iKind, pNew) != 0) {
        QLIB_LOGERR("%s", szLog);
        return -1;
    }
    return 0;
}

struct Change {
    PQORVSHAREDB pDb = nullptr;
    const char *szOldName = nullptr;
    PQORVSHARE pOld = nullptr; // O as read under the lock
    PQORVSHARE pNew = nullptr; // N, the working copy
    Kind kind = KIND_OTHER;
    Plan plan = PLAN_NONE;
    bool blOldEnc = false;  // O is encrypted
    bool blPinned = false;  // a mount on O's folder keeps its data in place
    bool blBlocked = false; // O was stored blocked
    bool blStored = false;  // N replaced O in the database
    std::string bkpPath;    // encrypt: O's folder moved aside
    std::string srcPath;    // data source of the move
};

// Puts O back as it was before the change: under its own name, unblocked,
// its folder back where it was, and written out.
void Restore(Change &c)
{
    if (!c.blBlocked && !c.blStored) {
        return;
    }
    int err = QLIBCErrGet();
    if (!c.bkpPath.empty()) {
        if (rename(c.bkpPath.c_str(), c.pOld->szPath) != 0) {
            QLIB_LOGERR("Failed to rename[%s]->[%s], errno=%m", c.bkpPath.c_str(), c.pOld->szPath);
        }
    }
    const char *szStoredUnder = c.blStored ? c.pNew->szName : c.szOldName;
    if (QORVShareDBSet(c.pDb, szStoredUnder, c.pOld) != 0 || QORVShareDBDump(c.pDb) != 0) {
        QLIB_LOGERR("Failed to restore share %s", c.szOldName);
    }
    QLIBCErrSetCode(err);
}

// Stores O blocked (with extra status bits) and reloads the services, so
// no client writes into data that is about to move.
int Block(Change &c, uint32_t extraStatus)
{
    PQORVSHARE pBlocked = Dup(c.pOld);
    if (!pBlocked) {
        return -1;
    }
    pBlocked->status |= extraStatus;
    int ret = ShareForbidAndReload(c.pDb, pBlocked, c.szOldName);
    QORVShareFree(pBlocked);
    c.blBlocked = true;
    return ret != 0 ? -1 : 0;
}

// What kind of change this is: encrypting, decrypting or neither, and
// whether a mount on the old folder pins its data where it is.
int Classify(Change &c)
{
    PQORVSHARE pO = c.pOld;
    PQORVSHARE pN = c.pNew;
    if (!pO->szPath[0] || !pN->szPath[0]) {
        QLIB_LOGERR("There is no path configuration in share %s", c.szOldName);
        QLIB_ERR_SET(ERR_SHARE_NO_PATH);
        return -1;
    }
    c.blOldEnc = pO->status & QORV_SHARE_STATUS_ENCRYPTED;
    int ret = QORVFSHasMountPoint(pO->szPath);
    if (ret < 0) {
        QLIB_LOGERR("Fail to check QORVFSHasMountPoint(%s)[0x%04X %s:%d]", pO->szPath, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    } else if (ret > 0 && !c.blOldEnc) {
        c.blPinned = true;
    }
    bool blNNone = (pN->status & 0xF) == 0;
    if (IsEncMounted(pO->status) && blNNone) {
        c.kind = KIND_DECRYPT;
    } else if (!(pO->status & 0x3) && IsEncMounted(pN->status)) {
        c.kind = KIND_ENCRYPT;
    }
    c.srcPath = pO->szPath;
    if (c.kind == KIND_OTHER && (pN->status & QORV_SHARE_STATUS_ENCRYPTED)) {
        pN->cbEncKey = pO->cbEncKey;
    }
    return 0;
}

// Encrypting: every name must fit the encrypted store, the share is
// blocked, its folder moved aside as the data source, and the new
// encrypted store mounted in its place.
int EncryptPrepare(Change &c)
{
    PQORVSHARE pO = c.pOld;
    PQORVSHARE pN = c.pNew;
    if (ShareWriteBioCheckAndSet(pN->szPath) != 0) {
        QLIB_LOGERR("Failed to Check and Set write bio of share[%s]", pN->szPath);
    }
    g_encWalk = EncWalk();
    int walk = nftw(pO->szPath, ShareEncNameLenCheck, 20, FTW_PHYS);
    if (g_encWalk.tooLong) {
        QLIB_ERR_SET(ERR_SHARE_NAME_TOO_LONG);
        return -1;
    }
    if (walk != 0) {
        QLIB_LOGERR("nftw failed");
        QLIB_ERR_SET(ERR_SHARE_WALK);
        return -1;
    }
    if (c.blPinned) {
        QLIB_ERR_SET(ERR_PATH_NOT_ALLOWED);
        return -1;
    }
    if (Block(c, 0x3) != 0) {
        return -1;
    }
    const std::string bkp = std::string(pO->szPath) + "_bkp" + std::to_string(static_cast<long>(time(nullptr)));
    if (rename(pO->szPath, bkp.c_str()) != 0) {
        int err = errno;
        QLIB_LOGERR("Failed to rename[%s]->[%s], errno=%m", pO->szPath, bkp.c_str());
        QLIB_ERR_SET(err == EROFS ? int(ERR_READ_ONLY_FS) : int(ERR_RENAME));
        return -1;
    }
    c.bkpPath = bkp;
    c.srcPath = bkp;
    if (QORVEARename(pO->szPath, bkp.c_str(), -1, nullptr) != 0) {
        return -1;
    }
    pN->status |= QORV_SHARE_STATUS_LOCKED;
    if (ShareSetIEncAction(QORV_ENC_ACTION_MOUNT, 4, pN->szName, pN, nullptr, 0) != 0) {
        QLIB_LOGERR("decrypt share [%s] failed.", pN->szName);
        return -1;
    }
    return 0;
}

// Chooses how the data reaches its new folder, when it must move: a
// rename on the same volume (done last), nothing for a locked encrypted
// store, or a copy through the destination volume, started here.
int MoveData(Change &c, QORVCOPYOPTION *pCopyOpt)
{
    PQORVSHARE pN = c.pNew;
    if (c.kind != KIND_DECRYPT && c.srcPath == pN->szPath) {
        return 0;
    }
    if (c.blPinned) {
        QLIB_ERR_SET(ERR_PATH_NOT_ALLOWED);
        return -1;
    }
    if (!ShareSetIIsSharePath(c.srcPath.c_str())) {
        QLIB_LOGERR("Illegal path old:[%s], new:[%s]", c.srcPath.c_str(), pN->szPath);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (ShareWriteBioCheckAndSet(pN->szPath) != 0) {
        QLIB_LOGERR("Failed to Check and Set write bio of share[%s]", pN->szPath);
    }
    char szVolOld[64];
    char szVolNew[64];
    if (QORVShareVolPathGet(c.srcPath.c_str(), szVolOld, sizeof(szVolOld)) != 0 ||
        QORVShareVolPathGet(pN->szPath, szVolNew, sizeof(szVolNew)) != 0) {
        QLIB_LOGERR("Illegal path old:[%s], new:[%s]", c.srcPath.c_str(), pN->szPath);
        return -1;
    }
    if (strcmp(szVolOld, szVolNew) == 0 && c.kind == KIND_OTHER) {
        c.plan = PLAN_RENAME;
        return 0;
    }
    if (c.blOldEnc && QORVShareCheckFolderState(c.srcPath.c_str()) != 1) {
        c.plan = PLAN_STORE;
        return 0;
    }
    if (c.kind != KIND_ENCRYPT && Block(c, 0) != 0) {
        return -1;
    }
    int iStep = c.kind == KIND_ENCRYPT ? QORV_SHARE_MOVE_DIRECT : QORV_SHARE_MOVE_TO_TMP;
    c.plan = PLAN_COPY;
    if (QORVShareMove(c.srcPath.c_str(), pN->szPath, iStep, pCopyOpt) != 0) {
        QLIB_LOGERR("Failed to Copy share's data: step=0x%X, oldpath=%s, newpath=%s", iStep, c.srcPath.c_str(),
                    pN->szPath);
        return -1;
    }
    return 0;
}

// N replaces O in the database, and the settings that name the share or
// its path follow: the NFS rule, the copy destinations, the info keys and
// the service links.
int StoreAndFollow(Change &c)
{
    PQORVSHARE pO = c.pOld;
    PQORVSHARE pN = c.pNew;
    if (QORVShareDBSet(c.pDb, c.szOldName, pN) != 0) {
        return -1;
    }
    c.blStored = true;
    if (c.plan != PLAN_NONE && QLIBCConfIsYes("supportNFS") &&
        QORVNFSRuleChangePath("/etc/exports", pO->szPath, pN->szPath) != 0) {
        QLIB_LOGERR("Failed to change path from %s to %s", pO->szPath, pN->szPath);
    }
    if (FollowCopyDest("sdcopy", QORV_USBCOPY_KIND_SD, pO->szName, pN, "Failed to get SDCopy destination folder") !=
            0 ||
        FollowCopyDest("usbcopy", QORV_USBCOPY_KIND_USB, pO->szName, pN, "Failed to get USBCopy destination folder") !=
            0 ||
        FollowInfoKeys(pO->szName, pN->szName) != 0) {
        return -1;
    }
    if (QORVServiceShareUpdate(pO->szName, pN->szName, pN->szPath) != 0) {
        QLIB_LOGERR("Failed to update service linke from %s to %s.", pO->szName, pN->szName);
    }
    return 0;
}

// An encrypted share that moved takes its encrypted store and key files
// along.
int EncStoreFollow(Change &c)
{
    PQORVSHARE pO = c.pOld;
    PQORVSHARE pN = c.pNew;
    char szNewEnc[4096];
    char szOldEnc[4096];
    if (ShareSetIEncAction(QORV_ENC_ACTION_PATH_GET, 0, pN->szName, pN, szNewEnc, sizeof(szNewEnc)) != 0) {
        QLIB_LOGERR("get encpath [%s] failed.", pN->szName);
        return -1;
    }
    if (ShareSetIEncAction(QORV_ENC_ACTION_PATH_GET, 0, pO->szName, pO, szOldEnc, sizeof(szOldEnc)) != 0) {
        QLIB_LOGERR("get encpath [%s] failed.", pO->szName);
        return -1;
    }
    if (c.plan == PLAN_RENAME) {
        // The record would point at a store that is not there: the data
        // would be lost to the clients, so a failed rename fails the change.
        if (rename(szOldEnc, szNewEnc) != 0) {
            QLIB_LOGERR("Failed to rename[%s]->[%s], errno=%m", szOldEnc, szNewEnc);
            QLIB_ERR_SET(ERR_RENAME);
            return -1;
        }
    } else if (QORVShareMove(szOldEnc, szNewEnc, QORV_SHARE_MOVE_ALL, nullptr) != 0) {
        QLIB_LOGERR("Failed to move data: old path: %s, new path: %s", szOldEnc, szNewEnc);
        return -1;
    }
    if (ShareSetIEncAction(QORV_ENC_ACTION_RENAME, 0, pN->szName, pO, nullptr, 0) != 0) {
        QLIB_LOGERR("Failed to rename encrypted key [%s] -> [%s].", pO->szName, pN->szName);
        return -1;
    }
    return 0;
}

// The encryption side of the change: decrypting removes the old store,
// encrypting saves the key, a moved encrypted share takes its store along.
int EncFollow(Change &c)
{
    PQORVSHARE pO = c.pOld;
    PQORVSHARE pN = c.pNew;
    if (c.kind == KIND_DECRYPT) {
        pO->status &= ~static_cast<uint32_t>(QORV_SHARE_STATUS_LOCKED);
        if (ShareSetIEncAction(QORV_ENC_ACTION_REMOVE, 0, pN->szName, pO, nullptr, 0) != 0) {
            QLIB_LOGERR("Delete old data failed.");
            return -1;
        }
    } else if (c.kind == KIND_ENCRYPT) {
        if (!(pN->status & QORV_SHARE_STATUS_AUTODECRYPT) &&
            ShareSetIEncAction(QORV_ENC_ACTION_KEY_SAVE, 4, pN->szName, pN, nullptr, 0) != 0) {
            QLIB_LOGERR("Key re-encrypt failed.");
            return -1;
        }
    } else if (c.blOldEnc && c.plan != PLAN_NONE) {
        return EncStoreFollow(c);
    }
    return 0;
}

// Writes the configuration, then puts the data in its new place. The
// configuration goes first so that a failed write leaves the data where
// the old record says it is.
int Finish(Change &c)
{
    PQORVSHARE pO = c.pOld;
    PQORVSHARE pN = c.pNew;
    if (QORVShareDBDump(c.pDb) != 0) {
        return -1;
    }
    if (c.plan == PLAN_COPY && c.kind != KIND_ENCRYPT &&
        QORVShareMove(c.srcPath.c_str(), pN->szPath, QORV_SHARE_MOVE_FROM_TMP, nullptr) != 0) {
        QLIB_LOGERR("Failed to Move tmp data to new share: old path: %s, new path: %s", c.srcPath.c_str(), pN->szPath);
        return -1;
    }
    if (c.plan == PLAN_RENAME) {
        // A share left pointing at a folder that is not there would lose
        // its data to the clients: a failed rename fails the change.
        if (rename(pO->szPath, pN->szPath) != 0) {
            QLIB_LOGERR("Failed to rename[%s]->[%s], errno=%m", pO->szPath, pN->szPath);
            QLIB_ERR_SET(ERR_RENAME);
            return -1;
        }
        QORVEARename(pO->szPath, pN->szPath, -1, nullptr);
    }
    c.bkpPath.clear();
    return 0;
}

int RunChange(Change &c, QORVCOPYOPTION *pCopyOpt)
{
    if (Classify(c) != 0 || (c.kind == KIND_ENCRYPT && EncryptPrepare(c) != 0) || MoveData(c, pCopyOpt) != 0 ||
        StoreAndFollow(c) != 0 || EncFollow(c) != 0) {
        return -1;
    }
    return Finish(c);
}

int RunCreate(PQORVSHAREDB pDb, PQORVSHARE pN)
{
    PQORVSHARE pExisting = nullptr;
    if (QORVShareDBGet(pDb, pN->szName, &pExisting) == 0) {
        QORVShareFree(pExisting);
        QLIB_LOGERR("Share named %s exised", pN->szName);
        QLIB_ERR_SET(ERR_SHARE_EXISTS);
        return -1;
    }
    QORVShareFree(pExisting);
    if (ShareSetIFolderMake(pN->szPath) != 0) {
        return -1;
    }
    if (pN->status & QORV_SHARE_STATUS_ENCRYPTED) {
        if (ShareWriteBioCheckAndSet(pN->szPath) != 0) {
            QLIB_LOGERR("Failed to Check and Set write bio of share[%s]", pN->szPath);
        }
        char szEnc[4096];
        if (ShareSetIEncAction(QORV_ENC_ACTION_PATH_GET, 0, pN->szName, pN, szEnc, sizeof(szEnc)) != 0) {
            QLIB_LOGERR("get encpath [%s] failed.", pN->szName);
            return -1;
        }
        if (ShareSetIFolderMake(szEnc) != 0) {
            return -1;
        }
    }
    return QORVShareDBSet(pDb, nullptr, pN);
}

// What one set carries from phase to phase. The working copy is freed
// when the call ends; the record read before the lock goes to the hooks,
// which free it when they end.
struct SetCall {
    const char *szOldName = nullptr;
    PQORVSHARE pN = nullptr;   // the working copy of the caller's record
    PQORVSHARE pPre = nullptr; // the share as it was before the lock
    bool blOldIdx = false;
    bool blRecreateIdx = false; // the index was dropped for the change
    bool blNotifyBack = false;  // the index was paused for the change
    SHARESETPLUGIN plugin{};
    bool blHooks = false; // the hooks own pPre

    SetCall() = default;
    SetCall(const SetCall &) = delete;
    SetCall &operator=(const SetCall &) = delete;
    ~SetCall()
    {
        if (!blHooks) {
            QORVShareFree(pPre);
        }
        QORVShareFree(pN);
    }
};

// Everything checked before the hooks run: the record, the share as it
// is, writable volumes and room for a new file index. The index of the
// old share is dropped or paused while its data may move.
int Check(SetCall &s, const QORVSHARE *pShare)
{
    if (ShareSetICheckRecord(pShare) != 0) {
        return -1;
    }
    s.pN = Dup(pShare);
    if (!s.pN) {
        return -1;
    }
    if (s.szOldName && QORVShareGet(s.szOldName, &s.pPre) != 0) {
        return -1;
    }
    if (!ShareIsVolWritable(s.pN->szPath) || (s.pPre && !ShareIsVolWritable(s.pPre->szPath))) {
        return -1;
    }
    bool blNewIdx = s.pN->status & QORV_SHARE_STATUS_FILEINDEX;
    s.blOldIdx = s.pPre && (s.pPre->status & QORV_SHARE_STATUS_FILEINDEX);
    if (blNewIdx && !s.blOldIdx) {
        int ret = QORVIndexFindexIsSpaceEnough(s.pN->szPath);
        if (ret != 1) {
            if (ret == 0) {
                QLIB_ERR_SET(ERR_WRITE);
            }
            return -1;
        }
    }
    if (s.blOldIdx && !blNewIdx) {
        QORVShareFindexSet(2, s.pPre->szName);
        s.blRecreateIdx = true;
    } else if (s.blOldIdx && blNewIdx && !ShareStatusIsLocked(s.pPre->status)) {
        QORVIndexFindexNotify(s.pPre->szName, 1);
        s.blNotifyBack = true;
    }
    return 0;
}

// Starts the hooks, which from here own the old record, and runs their
// "before" half; a failing hook is logged and the set goes on.
int HooksStart(SetCall &s)
{
    s.plugin.pOld = s.pPre;
    s.plugin.pNew = s.pN;
    s.blHooks = true;
    if (QORVPluginInit("share", "share_set", &s.plugin.common) != 0) {
        QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        s.plugin.common.blInit = 0;
        return -1;
    }
    s.plugin.result = 0;
    if (ShareSetPluginRun(QORV_PLUGIN_PRE, &s.plugin) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (PRE)");
    }
    return 0;
}

// Under the lock, with the database open: the name checks, then the
// share is created or changed and written out.
int ApplyOpen(SetCall &s, PQORVSHAREDB pDb, QORVCOPYOPTION *pCopyOpt)
{
    const char *szOldName = s.szOldName;
    PQORVSHARE pN = s.pN;
    char szKey[QORV_SHARE_KEY_SIZE];
    int cbKey = QLIBCUnicodeUTF8StrUpper(pN->szName, szKey, sizeof(szKey));
    if (cbKey <= 0) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    bool blNewExists = QORVShareDBCheckExists(pDb, szKey, cbKey) == 1;
    if (szOldName && QLIBCUnicodeUTF8StrCaseCmp(szOldName, pN->szName) == 0) {
        if (!blNewExists) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
            return -1;
        }
    } else if (blNewExists) {
        QLIB_ERR_SET(ERR_SHARE_EXISTS);
        return -1;
    }
    if (szOldName) {
        char szOldKey[QORV_SHARE_KEY_SIZE];
        int cbOldKey = QLIBCUnicodeUTF8StrUpper(szOldName, szOldKey, sizeof(szOldKey));
        if (cbOldKey <= 0 || QORVShareDBCheckExists(pDb, szOldKey, cbOldKey) != 1) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
            return -1;
        }
    }
    pN->status |= QORVShareDefaultStatusGet(pN->szName);

    if (!szOldName) {
        // A new share is dumped to smb.conf, then its right map follows.
        if (RunCreate(pDb, pN) != 0 || QORVShareDBDump(pDb) != 0) {
            return -1;
        }
        if (QORVShareMapSet(pN->szName, pN, nullptr) != 0) {
            QLIB_LOGERR("Failed to set share right map: [%s], errno=0x%04X", pN->szName, QLIBCErrGet());
        }
        return 0;
    }
    Change c;
    c.pDb = pDb;
    c.szOldName = szOldName;
    c.pNew = pN;
    if (QORVShareDBGet(pDb, szOldName, &c.pOld) != 0) {
        QLIB_LOGERR("Failed to get share naming %s", szOldName);
        QORVShareFree(c.pOld);
        return -1;
    }
    int result = RunChange(c, pCopyOpt);
    if (result != 0) {
        int err = QLIBCErrGet();
        if ((c.plan == PLAN_COPY || c.plan == PLAN_STORE) && c.kind != KIND_ENCRYPT) {
            QORVShareMove(c.srcPath.c_str(), pN->szPath, QORV_SHARE_MOVE_CLEAN, nullptr);
        }
        Restore(c);
        QLIBCErrSetCode(err);
    } else {
        // A changed share's right map and Time Machine name follow it; its
        // dump came before the data took its new place.
        if (QORVShareMapSet(szOldName, pN, nullptr) != 0) {
            QLIB_LOGERR("Failed to set share right map: old name: %s, new name: %s, errno=0x%04X", szOldName,
                        pN->szName, QLIBCErrGet());
        }
        if (QORVAfpUtilTimeMachineSet(szOldName, pN->szName) != 0) {
            QLIB_LOGERR("Failed to rename time machine share: old: %s, new name: %s, errno=0x%04X", szOldName,
                        pN->szName, QLIBCErrGet());
        }
    }
    QORVShareFree(c.pOld);
    return result;
}

// Takes the share lock and the database for ApplyOpen and gives both
// back. A failed unlock fails the set.
int ApplyLocked(SetCall &s, QORVCOPYOPTION *pCopyOpt)
{
    if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    int result = -1;
    PQORVSHAREDB pDb = QORVShareDBOpenDefault();
    if (!pDb) {
        QLIB_ERR_SET(ERR_OPEN);
    } else {
        result = ApplyOpen(s, pDb, pCopyOpt);
        int err = QLIBCErrGet();
        QORVShareDBClose(pDb);
        QLIBCErrSetCode(err);
    }
    if (QLIBCFileUnlock(QLIB_LOCK_SMB) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    return result;
}

// After a set that took: the site-to-site watch, the file index, the
// default permissions of a share that gained ACLs and the media index of
// a share that changed volume. Their failures are logged, not returned.
void FollowUps(const SetCall &s)
{
    PQORVSHARE pPre = s.pPre;
    PQORVSHARE pN = s.pN;
    int err = QLIBCErrGet();
    if (pPre && QORVBackupS2SWatchedShareUpdate(pPre, pN) != 0) {
        QLIB_LOGERR("Failed to update S2S watched share. remove share:[%s], add share:[%s]", pPre->szName, pN->szName);
    }
    bool blIdx = (pN->status & QORV_SHARE_STATUS_FILEINDEX) && !ShareStatusIsLocked(pN->status);
    if (blIdx && !s.blOldIdx) {
        QORVShareFindexSet(1, pN->szName);
    } else if (blIdx) {
        QORVIndexFindexNotify(pN->szName, 0);
    }
    if ((pN->status & QORV_SHARE_STATUS_ACL) && !(pPre && (pPre->status & QORV_SHARE_STATUS_ACL))) {
        QLIBCProcExec("/usr/qorv/bin/qorvacltool", "-set-share-default-perm", pN->szPath);
    }
    if (pPre && (pN->status & QORV_SHARE_STATUS_MEDIAINDEX) && !SameVolume(pPre->szPath, pN->szPath)) {
        QORVEAIndex(pN->szPath, nullptr, QORV_EA_INDEX_ADD_DIR);
    }
    QLIBCErrSetCode(err);
}

// Runs the hooks' "after" half with the result, gives a failed change its
// old file index back and ends the hooks; the error record stays what the
// set left.
void HooksEnd(SetCall &s, int result)
{
    int err = QLIBCErrGet();
    s.plugin.result = result;
    if (s.plugin.common.blInit && ShareSetPluginRun(QORV_PLUGIN_POST, &s.plugin) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (POST)");
    }
    if (result != 0 && s.blRecreateIdx) {
        QORVShareFindexSet(1, s.pPre->szName);
    } else if (result != 0 && s.blNotifyBack) {
        QORVIndexFindexNotify(s.pPre->szName, 0);
    }
    ShareSetPluginExit(&s.plugin);
    s.pPre = nullptr;
    QLIBCErrSetCode(err);
}

} // namespace

int QORVShareSet(const char *szOldName, const QORVSHARE *pShare, QORVCOPYOPTION *pCopyOpt)
{
    SetCall s;
    s.szOldName = szOldName;
    if (Check(s, pShare) != 0) {
        return -1;
    }
    int result = -1;
    if (HooksStart(s) == 0) {
        result = ApplyLocked(s, pCopyOpt);
        if (result == 0) {
            FollowUps(s);
        }
    }
    HooksEnd(s, result);
    return result;
}
