// Deletes a list of shares with one result per share. Folders to be
// removed are renamed aside under the share lock and removed with one
// command after it is released. If the share configuration cannot be
// written afterwards, the folders go back where they were and the
// database is left stale, so the next check rebuilds it from the
// unchanged file and the shares return whole.
#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_proc.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_backup.h"
#include "qorv_findex.h"
#include "qorv_fs.h"
#include "qorv_nfs.h"
#include "qorv_service.h"
#include "qorv_shareenc.h"
#include "qorv_sharemove.h"
#include "qorv_shareset.h"
#include "qorv_shareset_int.h"
#include "qorv_usbcopy.h"

namespace
{

PQORVSHARE Placeholder(const char *szName)
{
    QORVSHARE tmpl{};
    tmpl.szName = const_cast<char *>(szName);
    tmpl.szPath = const_cast<char *>("/");
    PQORVSHARE p = QORVShareAlloc(&tmpl);
    if (p) {
        p->szPath = p->szName + strlen(p->szName); // the empty text
    }
    return p;
}

void FtpAnonymousFollow(const char *szName)
{
    char szValue[492] = {};
    if (QLIBCFileGetKeyValue(QLIB_INFO_FILE, "ftpanonymousroot", szValue, sizeof(szValue), 0) <= 0 ||
        QLIBCUnicodeUTF8StrCaseCmp(szValue, szName) != 0) {
        return;
    }
    if (QLIBCINFOSetKeyValue("ftpanonymousroot", "") != 0) {
        QLIB_LOG(LOG_WARNING, "Failed to clean ftpanonymousroot of /etc/qorvinfo.conf");
    }
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "ftpanonymouschroot", "yes", 0) == 1 &&
        QLIBCINFOSetKeyValue("ftpanonymouschroot", "no") != 0) {
        QLIB_LOG(LOG_WARNING, "Failed to set ftpanonymouschroot of /etc/qorvinfo.conf");
    }
}

// What one call carries from phase to phase. The destructor gives back
// what a failed phase still holds, in the order the hooks expect: the
// records, then the database, then the share lock.
struct Deletion {
    PQLIBMRESULT pRes = nullptr;
    int nNames = 0;
    int blCleanData = 0;
    std::vector<PQORVSHARE> shares;
    std::vector<std::string> asides; // folders renamed aside, by index
    SHAREDELETEPLUGIN plugin{};
    bool blPlugin = false;
    PQLIBSZLIST pslRm = nullptr; // the one rm command after the lock
    bool blNfs = false;
    char szSdDest[492] = {};
    char szUsbDest[492] = {};
    bool blSdHit = false;
    bool blUsbHit = false;
    int nDone = 0;
    PQORVSHAREDB pDb = nullptr;
    bool blLocked = false;

    Deletion(PQLIBMRESULT pResult, int n, int blClean)
        : pRes(pResult), nNames(n), blCleanData(blClean), shares(static_cast<size_t>(n), nullptr),
          asides(static_cast<size_t>(n))
    {
    }
    Deletion(const Deletion &) = delete;
    Deletion &operator=(const Deletion &) = delete;
    ~Deletion()
    {
        for (PQORVSHARE p : shares) {
            QORVShareFree(p);
        }
        Unlock();
        QLIBCSzListFree(pslRm);
    }

    int Unlock()
    {
        if (pDb) {
            QORVShareDBClose(pDb);
            pDb = nullptr;
        }
        if (!blLocked) {
            return 0;
        }
        blLocked = false;
        if (QLIBCFileUnlock(QLIB_LOCK_SMB) != 0) {
            QLIB_ERR_SET(ERR_UNLOCK);
            return -1;
        }
        return 0;
    }
};

// Reads every named share under the shared lock. A name that is empty or
// not there keeps its code and a placeholder record, so the hooks see one
// record per name; the call fails only when no name was found.
int LookUp(Deletion &d, const char *const *rgszNames)
{
    if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_SHARED, 5) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        return -1;
    }
    PQORVSHAREDB pDb = QORVShareDBOpenDefault();
    if (!pDb) {
        QLIBCFileUnlock(QLIB_LOCK_SMB);
        QLIB_ERR_SET(ERR_OPEN);
        return -1;
    }
    int nFound = 0;
    bool blFail = false;
    for (int i = 0; i < d.nNames && !blFail; ++i) {
        int code;
        const char *szName = rgszNames[i];
        if (!szName || !szName[0]) {
            code = ERR_BAD_PARAMETER;
        } else if (QORVShareDBGet(pDb, szName, &d.shares[i]) == 0) {
            ++nFound;
            continue;
        } else {
            QLIB_LOGERR("Fail to get share info");
            code = QLIBCErrGet();
            QORVShareFree(d.shares[i]);
            d.shares[i] = Placeholder(szName);
        }
        if (QLIBCMResultSetCoreError(d.pRes, static_cast<uint32_t>(i), code) != 0) {
            QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetCoreError fail");
            blFail = true;
        }
    }
    QORVShareDBClose(pDb);
    if (QLIBCFileUnlock(QLIB_LOCK_SMB) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
        return -1;
    }
    if (blFail) {
        return -1;
    }
    if (nFound == 0) {
        QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
        return -1;
    }
    return 0;
}

// Starts the hooks and runs their "before" half; a failing hook is logged
// and the deletion goes on.
int HooksStart(Deletion &d)
{
    d.plugin.pCodes = QLIBCMResultCoreErrorsGet(d.pRes);
    if (!d.plugin.pCodes) {
        QLIB_LOGERR("QLIBCMResultCoreErrorsGet fail");
        return -1;
    }
    d.plugin.nItems = d.nNames;
    d.plugin.rgpShares = d.shares.data();
    d.plugin.blCleanData = d.blCleanData;
    d.plugin.result = 0;
    d.blPlugin = true;
    if (QORVPluginInit("share", "share_delete", &d.plugin.common) != 0) {
        QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    if (ShareDeletePluginRun(QORV_PLUGIN_PRE, &d.plugin) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (PRE)");
    }
    return 0;
}

// Runs the hooks' "after" half with the result and ends them; the error
// record stays what the deletion left.
void HooksEnd(Deletion &d, int result)
{
    if (!d.blPlugin) {
        return;
    }
    int err = QLIBCErrGet();
    d.plugin.result = result;
    if (d.plugin.common.blInit && ShareDeletePluginRun(QORV_PLUGIN_POST, &d.plugin) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (POST)");
    }
    if (QORVPluginExit(&d.plugin.common) != 0) {
        QLIB_LOGERR("Fail to do plugin exit[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    QLIBCErrSetCode(err);
}

// Everything read before the exclusive lock: the rm command line and the
// copy destinations a deleted share may have been.
int Prepare(Deletion &d)
{
    d.pslRm = QLIBCSzListAlloc(1024);
    if (!d.pslRm || QLIBCSzListPush(&d.pslRm, "/bin/rm") < 0 || QLIBCSzListPush(&d.pslRm, "-rf") < 0) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return -1;
    }
    d.blNfs = QLIBCConfIsYes("supportNFS");
    if (QLIBCConfIsYes("sdcopy") && USBCopyGetDestFolder(QORV_USBCOPY_KIND_SD, d.szSdDest, sizeof(d.szSdDest)) != 0) {
        QLIB_LOGERR("Failed to get SDCopy destination folder");
        return -1;
    }
    if (QLIBCConfIsYes("usbcopy") &&
        USBCopyGetDestFolder(QORV_USBCOPY_KIND_USB, d.szUsbDest, sizeof(d.szUsbDest)) != 0) {
        QLIB_LOGERR("Failed to get USBCopy destination folder");
        return -1;
    }
    return 0;
}

// Takes one share out: its mounts, index and right map, its key files,
// its folder (renamed aside for the rm after the lock, or removed when
// empty) and its database record. false when the share stays, with its
// code in the results.
bool DeleteOne(Deletion &d, int i, bool blMap)
{
    PQORVSHARE pS = d.shares[i];
    const char *szName = pS->szName;
    const char *szPath = pS->szPath;
    bool blEnc = pS->status & QORV_SHARE_STATUS_ENCRYPTED;
    int ret = QORVFSHasMountPoint(szPath);
    if (ret < 0) {
        QLIB_LOGERR("Fail to check QORVFSHasMountPoint(%s)[0x%04X %s:%d]", szPath, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    } else if (ret > 0 && !blEnc && QORVFSIsoRemoteUnmount(szPath, 0x1a0, 1) != 0) {
        QLIB_LOGERR("Fail to delete share (%s, %s), because fail to unmount iso/remote mount points", szName, szPath);
        QLIB_ERR_SET(ERR_SHARE_UNMOUNT);
        QLIBCMResultSetCoreError(d.pRes, static_cast<uint32_t>(i), ERR_SHARE_UNMOUNT);
        return false;
    }
    if (pS->status & QORV_SHARE_STATUS_FILEINDEX) {
        QORVIndexFindexNotify(szName, 1);
    }
    if (blMap && (strncmp(szPath, "/volumeUSB", 10) == 0 || strncmp(szPath, "/volumeSATA", 11) == 0)) {
        QLIBCFileRemoveSection(QORV_SHARE_RIGHT_MAP, szName);
    }
    QORVIndexIndexAdd(szPath, 2);
    // The key files of an encrypted share go only with its data.
    if (blEnc) {
        ShareSetIEncAction(QORV_ENC_ACTION_REMOVE, d.blCleanData == 1 ? 0 : SHARESET_ENC_KEEP_KEY, szName, pS, nullptr,
                           0);
    }
    if (d.blCleanData == 1) {
        char szAside[4095];
        if (QORVShareMove2Tmp(szPath, szAside, sizeof(szAside)) != 0) {
            QLIB_LOG(LOG_WARNING, "QORVShareMove2Tmp() failed; szPath == [%s]", szPath);
            QLIBCMResultSetCoreError(d.pRes, static_cast<uint32_t>(i), QLIBCErrGet());
            return false;
        }
        d.asides[i] = szAside;
        QLIBCSzListPush(&d.pslRm, szAside);
    } else if (SHAREIRemoveDir(szPath, QORV_SHARE_RMDIR_KEEP) != 1) {
        QLIB_LOG(LOG_WARNING, "SHAREIRemoveDir() failed; szPath == [%s]", szPath);
    }
    if (QORVShareDBDelete(d.pDb, szName) != 0 && QLIBCErrGet() != ERR_NOT_FOUND) {
        QLIB_LOG(LOG_WARNING, "Failed to delete the share: %s", szName);
    }
    QLIBCMResultSetCoreError(d.pRes, static_cast<uint32_t>(i), 0);
    d.blSdHit = d.blSdHit || strcmp(szName, d.szSdDest) == 0;
    d.blUsbHit = d.blUsbHit || strcmp(szName, d.szUsbDest) == 0;
    ++d.nDone;
    return true;
}

// A dump that failed: the folders go back and every share is reported
// not processed, with the dump's code kept.
void Undo(Deletion &d)
{
    int err = QLIBCErrGet();
    for (int i = 0; i < d.nNames; ++i) {
        if (!d.asides[i].empty() && rename(d.asides[i].c_str(), d.shares[i]->szPath) != 0) {
            QLIB_LOGERR("Failed to move [%s] back to [%s]", d.asides[i].c_str(), d.shares[i]->szPath);
        }
        if (QLIBCMResultSetCoreError(d.pRes, static_cast<uint32_t>(i), ERR_SHARE_NOT_PROCESSED) != 0) {
            QLIB_LOGERR("QLIBCMResultSetCoreError fail");
        }
    }
    QLIBCErrSetCode(err);
}

// The settings that name a deleted share: Time Machine, the NFS rule, the
// site-to-site watch, the anonymous FTP root and the service links.
void FollowUps(const Deletion &d, const QORVSHARE *pS)
{
    if (QORVAfpUtilTimeMachineDel(pS->szName) != 0) {
        QLIB_LOGERR("Failed to remove time machine share: %s", pS->szName);
    }
    if (d.blNfs && QORVNFSRuleRemove("/etc/exports", pS->szPath) != 0) {
        QLIB_LOG(LOG_WARNING, "Failed to remove the rule of path: %s", pS->szPath);
    }
    if (QORVBackupS2SWatchedShareDelete(pS) != 0) {
        QLIB_LOGERR("Failed to delete S2S watched-share. shareName:[%s]", pS->szName);
    }
    FtpAnonymousFollow(pS->szName);
    int id = QORVServiceIdGet(pS->szName);
    if (id > 0) {
        QLIB_LOGERR("Start to del %s with id %d", pS->szName, id);
        if (QORVServiceLinkRemove(id) != 0) {
            QLIB_LOGERR("Failed to delete %s with service id: %d", pS->szName, id);
        }
        if (id == 9 && QLIBCProcSystem("/usr/qorv/bin/wwevent -b &") != 0) {
            QLIB_LOGERR("Failed to delete Surveillance DB entries of event");
        }
    }
}

// A copy destination that was deleted is reset to its default; a failure
// marks the results, and only a failure to mark them ends the call.
int ResetCopyDest(Deletion &d, bool blHit, int iKind, const char *szDest)
{
    if (!blHit || USBCopyResetShareFolder(iKind, szDest, szDest) > 0) {
        return 0;
    }
    QLIB_LOGERR("Failed to reset share folder: %s", szDest);
    if (QLIBCMResultSetPluginError(d.pRes) != 0) {
        QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetPluginError fail");
        return -1;
    }
    return 0;
}

// The part under the exclusive share lock: every share still to do, the
// dump, then what follows from each deleted share.
int ApplyLocked(Deletion &d)
{
    if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        QLIB_LOGERR("Cannot lock smb.conf.");
        return -1;
    }
    d.blLocked = true;
    d.pDb = QORVShareDBOpenDefault();
    if (!d.pDb) {
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("Connot open the database.");
        return -1;
    }
    bool blMap = QLIBCFileExist(QORV_SHARE_RIGHT_MAP) == 1;
    // When no share could be deleted, the record keeps the code of the
    // last share that failed; it is watched here rather than cleared
    // first, so that a success leaves the record as the caller had it.
    int lastErr = 0;
    for (int i = 0; i < d.nNames; ++i) {
        if (d.plugin.pCodes[i] == ERR_SHARE_NOT_PROCESSED && !DeleteOne(d, i, blMap)) {
            lastErr = QLIBCErrGet();
        }
    }
    if (d.nDone == 0) {
        if (lastErr == 0) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
        }
        return -1;
    }
    // The dump comes before the follow-ups: they must not outlive a
    // deletion that could not be written.
    if (QORVShareDBDump(d.pDb) != 0) {
        Undo(d);
        return -1;
    }
    for (int i = 0; i < d.nNames; ++i) {
        if (d.plugin.pCodes[i] == 0) {
            FollowUps(d, d.shares[i]);
        }
    }
    if (ResetCopyDest(d, d.blSdHit, QORV_USBCOPY_KIND_SD, d.szSdDest) != 0 ||
        ResetCopyDest(d, d.blUsbHit, QORV_USBCOPY_KIND_USB, d.szUsbDest) != 0) {
        return -1;
    }
    return 0;
}

// One rm for every folder renamed aside, run after the lock is released
// because it can take long.
void RemoveAsides(Deletion &d)
{
    PQLIBSZLIST psl = d.pslRm;
    if (d.blCleanData != 1 || psl->nItem <= 2) {
        return;
    }
    std::vector<char *> argv;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        argv.push_back(const_cast<char *>(QLIBCSzListGet(psl, static_cast<int>(i))));
    }
    argv.push_back(nullptr);
    if (QLIBCProcExecv("/bin/rm", argv.data(), 1) != 0) {
        QLIB_LOGERR("Remove shares failed. errno=%d/%m", errno);
        QLIB_ERR_SET(ERR_RMDIR);
        QLIBCMResultSetPluginError(d.pRes);
    }
}

int Run(Deletion &d, const char *const *rgszNames)
{
    if (LookUp(d, rgszNames) != 0 || HooksStart(d) != 0 || Prepare(d) != 0 || ApplyLocked(d) != 0) {
        return -1;
    }
    d.Unlock();
    RemoveAsides(d);
    return d.pRes->pluginError || d.nDone == 0 ? -1 : 0;
}

} // namespace

int QORVShareDelete(const char *const *rgszNames, int nNames, int blCleanData, PQLIBMRESULT *ppMResult)
{
    if (!rgszNames || nNames < 0 || !ppMResult || !*ppMResult) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (nNames == 0) {
        return 0;
    }
    PQLIBMRESULT pRes = QLIBCMResultInit(*ppMResult, static_cast<uint32_t>(nNames), ERR_SHARE_NOT_PROCESSED);
    if (!pRes) {
        return -1;
    }
    *ppMResult = pRes;
    Deletion d(pRes, nNames, blCleanData);
    int result = Run(d, rgszNames);
    HooksEnd(d, result);
    return result;
}
