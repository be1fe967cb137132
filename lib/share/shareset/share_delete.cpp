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
    std::vector<PQORVSHARE> shares(static_cast<size_t>(nNames), nullptr);
    std::vector<std::string> asides(static_cast<size_t>(nNames));
    int result = -1;
    bool blLocked = false;
    PQORVSHAREDB pDb = nullptr;
    PQLIBSZLIST pslRm = nullptr;
    SHAREDELETEPLUGIN plugin{};
    bool blPlugin = false;
    char szSdDest[492] = {};
    char szUsbDest[492] = {};
    bool blSdHit = false;
    bool blUsbHit = false;
    bool blDump = false;
    int nDone = 0;
    bool blNfs = false;
    {
        if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_SHARED, 5) != 0) {
            QLIB_ERR_SET(ERR_LOCK);
            goto out;
        }
        pDb = QORVShareDBOpenDefault();
        if (!pDb) {
            QLIBCFileUnlock(QLIB_LOCK_SMB);
            QLIB_ERR_SET(ERR_OPEN);
            goto out;
        }
        int nFound = 0;
        bool blFail = false;
        for (int i = 0; i < nNames && !blFail; ++i) {
            int code;
            const char *szName = rgszNames[i];
            if (!szName || !szName[0]) {
                code = ERR_BAD_PARAMETER;
            } else if (QORVShareDBGet(pDb, szName, &shares[i]) == 0) {
                ++nFound;
                continue;
            } else {
                QLIB_LOGERR("Fail to get share info");
                code = QLIBCErrGet();
                QORVShareFree(shares[i]);
                shares[i] = Placeholder(szName);
            }
            if (QLIBCMResultSetCoreError(pRes, static_cast<uint32_t>(i), code) != 0) {
                QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetCoreError fail");
                blFail = true;
            }
        }
        QORVShareDBClose(pDb);
        pDb = nullptr;
        if (QLIBCFileUnlock(QLIB_LOCK_SMB) != 0) {
            QLIB_ERR_SET(ERR_UNLOCK);
            goto out;
        }
        if (blFail) {
            goto out;
        }
        if (nFound == 0) {
            QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
            goto out;
        }
    }
    plugin.pCodes = QLIBCMResultCoreErrorsGet(pRes);
    if (!plugin.pCodes) {
        QLIB_LOGERR("QLIBCMResultCoreErrorsGet fail");
        goto out;
    }
    plugin.nItems = nNames;
    plugin.rgpShares = shares.data();
    plugin.blCleanData = blCleanData;
    plugin.result = 0;
    blPlugin = true;
    if (QORVPluginInit("share", "share_delete", &plugin.common) != 0) {
        QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        goto out;
    }
    if (ShareDeletePluginRun(QORV_PLUGIN_PRE, &plugin) != 0) {
        QLIB_LOGERR("Fail to execute share plugin (PRE)");
    }
    pslRm = QLIBCSzListAlloc(1024);
    if (!pslRm || QLIBCSzListPush(&pslRm, "/bin/rm") < 0 || QLIBCSzListPush(&pslRm, "-rf") < 0) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        goto out;
    }
    blNfs = QLIBCConfIsYes("supportNFS");
    if (QLIBCConfIsYes("sdcopy") && USBCopyGetDestFolder(QORV_USBCOPY_KIND_SD, szSdDest, sizeof(szSdDest)) != 0) {
        QLIB_LOGERR("Failed to get SDCopy destination folder");
        goto out;
    }
    if (QLIBCConfIsYes("usbcopy") &&
        USBCopyGetDestFolder(QORV_USBCOPY_KIND_USB, szUsbDest, sizeof(szUsbDest)) != 0) {
        QLIB_LOGERR("Failed to get USBCopy destination folder");
        goto out;
    }
    if (QLIBCFileLock(QLIB_LOCK_SMB | QLIB_LOCK_EXCLUSIVE, 5) != 0) {
        QLIB_ERR_SET(ERR_LOCK);
        QLIB_LOGERR("Cannot lock smb.conf.");
        goto out;
    }
    blLocked = true;
    pDb = QORVShareDBOpenDefault();
    if (!pDb) {
        QLIB_ERR_SET(ERR_OPEN);
        QLIB_LOGERR("Connot open the database.");
        goto out;
    }
    {
        bool blMap = QLIBCFileExist(QORV_SHARE_RIGHT_MAP) == 1;
        QLIBCErrSetCode(0);
        for (int i = 0; i < nNames; ++i) {
            if (plugin.pCodes[i] != ERR_SHARE_NOT_PROCESSED) {
                continue;
            }
            PQORVSHARE pS = shares[i];
            const char *szName = pS->szName;
            const char *szPath = pS->szPath;
            bool blEnc = pS->status & QORV_SHARE_STATUS_ENCRYPTED;
            int ret = QORVFSHasMountPoint(szPath);
            if (ret < 0) {
                QLIB_LOGERR("Fail to check QORVFSHasMountPoint(%s)[0x%04X %s:%d]", szPath, QLIBCErrGet(),
                            QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
            } else if (ret > 0 && !blEnc && QORVFSIsoRemoteUnmount(szPath, 0x1a0, 1) != 0) {
                QLIB_LOGERR("Fail to delete share (%s, %s), because fail to unmount iso/remote mount points", szName,
                            szPath);
                QLIB_ERR_SET(ERR_SHARE_UNMOUNT);
                QLIBCMResultSetCoreError(pRes, static_cast<uint32_t>(i), ERR_SHARE_UNMOUNT);
                continue;
            }
            if (pS->status & QORV_SHARE_STATUS_FILEINDEX) {
                QORVIndexFindexNotify(szName, 1);
            }
            if (blMap && (strncmp(szPath, "/volumeUSB", 10) == 0 || strncmp(szPath, "/volumeSATA", 11) == 0)) {
                QLIBCFileRemoveSection(QORV_SHARE_RIGHT_MAP, szName);
            }
            bool blSd = strcmp(szName, szSdDest) == 0;
            bool blUsb = strcmp(szName, szUsbDest) == 0;
            QORVIndexIndexAdd(szPath, 2);
            // The key files of an encrypted share go only with its data.
            if (blEnc) {
                ShareSetIEncAction(QORV_ENC_ACTION_REMOVE, blCleanData == 1 ? 0 : SHARESET_ENC_KEEP_KEY, szName, pS,
                                   nullptr, 0);
            }
            if (blCleanData == 1) {
                char szAside[4095];
                if (QORVShareMove2Tmp(szPath, szAside, sizeof(szAside)) != 0) {
                    QLIB_LOG(LOG_WARNING, "QORVShareMove2Tmp() failed; szPath == [%s]", szPath);
                    QLIBCMResultSetCoreError(pRes, static_cast<uint32_t>(i), QLIBCErrGet());
                    continue;
                }
                asides[i] = szAside;
                QLIBCSzListPush(&pslRm, szAside);
            } else if (SHAREIRemoveDir(szPath, QORV_SHARE_RMDIR_KEEP) != 1) {
                QLIB_LOG(LOG_WARNING, "SHAREIRemoveDir() failed; szPath == [%s]", szPath);
            }
            blDump = true;
            if (QORVShareDBDelete(pDb, szName) != 0 && QLIBCErrGet() != ERR_NOT_FOUND) {
                QLIB_LOG(LOG_WARNING, "Failed to delete the share: %s", szName);
            }
            QLIBCMResultSetCoreError(pRes, static_cast<uint32_t>(i), 0);
            blSdHit = blSdHit || blSd;
            blUsbHit = blUsbHit || blUsb;
            ++nDone;
        }
        if (nDone == 0) {
            if (QLIBCErrGet() == 0) {
                QLIB_ERR_SET(ERR_NO_SUCH_SHARE);
            }
            goto out;
        }
        // The dump comes before the follow-ups: they must not outlive a
        // deletion that could not be written.
        if (blDump && QORVShareDBDump(pDb) != 0) {
            int err = QLIBCErrGet();
            for (int i = 0; i < nNames; ++i) {
                if (!asides[i].empty() && rename(asides[i].c_str(), shares[i]->szPath) != 0) {
                    QLIB_LOGERR("Failed to move [%s] back to [%s]", asides[i].c_str(), shares[i]->szPath);
                }
                if (QLIBCMResultSetCoreError(pRes, static_cast<uint32_t>(i), ERR_SHARE_NOT_PROCESSED) != 0) {
                    QLIB_LOGERR("QLIBCMResultSetCoreError fail");
                }
            }
            QLIBCErrSetCode(err);
            goto out;
        }
        for (int i = 0; i < nNames; ++i) {
            if (plugin.pCodes[i] != 0) {
                continue;
            }
            PQORVSHARE pS = shares[i];
            if (QORVAfpUtilTimeMachineDel(pS->szName) != 0) {
                QLIB_LOGERR("Failed to remove time machine share: %s", pS->szName);
            }
            if (blNfs && QORVNFSRuleRemove("/etc/exports", pS->szPath) != 0) {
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
    }
    if (blSdHit && USBCopyResetShareFolder(QORV_USBCOPY_KIND_SD, szSdDest, szSdDest) <= 0) {
        QLIB_LOGERR("Failed to reset share folder: %s", szSdDest);
        if (QLIBCMResultSetPluginError(pRes) != 0) {
            QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetPluginError fail");
            goto out;
        }
    }
    if (blUsbHit && USBCopyResetShareFolder(QORV_USBCOPY_KIND_USB, szUsbDest, szUsbDest) <= 0) {
        QLIB_LOGERR("Failed to reset share folder: %s", szUsbDest);
        if (QLIBCMResultSetPluginError(pRes) != 0) {
            QLIB_LOG(LOG_DEBUG, "QLIBCMResultSetPluginError fail");
            goto out;
        }
    }
    QORVShareDBClose(pDb);
    pDb = nullptr;
    blLocked = false;
    if (QLIBCFileUnlock(QLIB_LOCK_SMB) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
    }
    if (blCleanData == 1 && pslRm->nItem > 2) {
        std::vector<char *> argv;
        for (uint32_t i = 0; i < pslRm->nItem; ++i) {
            argv.push_back(const_cast<char *>(QLIBCSzListGet(pslRm, static_cast<int>(i))));
        }
        argv.push_back(nullptr);
        if (QLIBCProcExecv("/bin/rm", argv.data(), 1) != 0) {
            QLIB_LOGERR("Remove shares failed. errno=%d/%m", errno);
            QLIB_ERR_SET(ERR_RMDIR);
            QLIBCMResultSetPluginError(pRes);
        }
    }
    result = pRes->pluginError || nDone == 0 ? -1 : 0;
out:
    if (blPlugin) {
        int err = QLIBCErrGet();
        plugin.result = result;
        if (plugin.common.blInit && ShareDeletePluginRun(QORV_PLUGIN_POST, &plugin) != 0) {
            QLIB_LOGERR("Fail to execute share plugin (POST)");
        }
        if (QORVPluginExit(&plugin.common) != 0) {
            QLIB_LOGERR("Fail to do plugin exit[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                        QLIBCErrGetLine());
        }
        QLIBCErrSetCode(err);
    }
    for (PQORVSHARE p : shares) {
        QORVShareFree(p);
    }
    if (pDb) {
        QORVShareDBClose(pDb);
    }
    if (blLocked && QLIBCFileUnlock(QLIB_LOCK_SMB) != 0) {
        QLIB_ERR_SET(ERR_UNLOCK);
    }
    QLIBCSzListFree(pslRm);
    return result;
}
