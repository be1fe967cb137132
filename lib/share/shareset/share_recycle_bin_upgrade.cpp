// Turns the old global recycle-bin switch into the recycle bin of every
// share. All shares change in one pass: the records are stored under one
// hold of the share lock and the share configuration is written once,
// where a share set per share would rewrite the whole file (and run the
// hooks) once for every share. Each share still goes through what its own
// share set would do to it: the same checks, the "share_set" hooks with its
// own variables (every share's "--pre" run before the pass, every "--post"
// run after it), the settings that follow a share and the share right map.
//
// As with one share set after another, the shares before the first that
// fails keep their change and the rest stay as they were; the switch is
// removed only once every share took it, so the next run repeats the whole
// conversion.
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_backup.h"
#include "qorv_findex.h"
#include "qorv_mountvol.h"
#include "qorv_nfs.h"
#include "qorv_service.h"
#include "qorv_shareset.h"
#include "qorv_shareset_int.h"
#include "qorv_usbcopy.h"

namespace
{

struct ShareFree {
    void operator()(PQORVSHARE p) const { QORVShareFree(p); }
};
using Share = std::unique_ptr<QORVSHARE, ShareFree>;

struct Item {
    std::string name;        // as listed
    bool blHome = false;     // the home service's name: no share record
    Share pre;               // read before the lock: the hooks' old record
    Share next;              // what is stored: the share with its recycle bin on
    Share old;               // read under the lock, put back when the pass fails
    bool blNotified = false; // the file index was told the share changes
    int result = -1;
};

// The share lock held for one scope, released on every path.
struct SmbLock {
    bool blHeld = false;
    bool Take(int iMode)
    {
        blHeld = QLIBCFileLock(QLIB_LOCK_SMB | iMode, 5) == 0;
        if (!blHeld) {
            QLIB_ERR_SET(ERR_LOCK);
        }
        return blHeld;
    }
    // False when the lock could not be released (0x0500).
    bool Release()
    {
        bool blOk = !blHeld || QLIBCFileUnlock(QLIB_LOCK_SMB) == 0;
        blHeld = false;
        if (!blOk) {
            QLIB_ERR_SET(ERR_UNLOCK);
        }
        return blOk;
    }
    ~SmbLock() { Release(); }
};

// The error record of the first failure, kept while the pass goes on.
struct ErrRecord {
    int code = 0;
    const char *szFile = nullptr;
    int line = 0;
    void Keep()
    {
        if (code == 0) {
            code = QLIBCErrGet();
            szFile = QLIBCErrGetFile();
            line = QLIBCErrGetLine();
        }
    }
    void Restore() const { QLIBCErrSet(code ? code : ERR_EXTERNAL, szFile, line); }
};

struct DbClose {
    void operator()(PQORVSHAREDB p) const { QORVShareDBClose(p); }
};
using Db = std::unique_ptr<QORVSHAREDB, DbClose>;

// Takes the share lock in the given mode and opens the database; false
// with the failure kept when either cannot be had.
bool OpenLocked(SmbLock &lock, Db &db, int iMode, ErrRecord &err)
{
    if (!lock.Take(iMode)) {
        err.Keep();
        return false;
    }
    db.reset(QORVShareDBOpenDefault());
    if (!db) {
        QLIB_ERR_SET(ERR_OPEN);
        err.Keep();
        return false;
    }
    return true;
}

// A volume's answer is kept for the pass; one that cannot take data is
// asked again for each share, so each failure sets its own record.
class VolumeCheck
{
  public:
    bool Writable(const char *szPath)
    {
        char szVol[64];
        QORVVOLPATH volPath{};
        bool blExternal = QORVVolumePathParse(szPath, &volPath) >= 1 &&
                          (volPath.nKind == QORV_VOLUME_USB || volPath.nKind == QORV_VOLUME_SATA);
        // External volumes are asked by the share's own path.
        bool blKeep = !blExternal && QORVShareVolPathGet(szPath, szVol, sizeof(szVol)) == 0;
        if (blKeep && writable_.count(szVol)) {
            return true;
        }
        if (!ShareIsVolWritable(szPath)) {
            return false;
        }
        if (blKeep) {
            writable_.insert(szVol);
        }
        return true;
    }

  private:
    std::set<std::string> writable_;
};

// What each share's set checks before its hooks run: the share read, the
// record, its volume; a file index that goes on is told the share changes.
// The number of shares ready; the first that is not ends the pass there,
// with the error record set.
size_t Prepare(std::vector<Item> &items, ErrRecord &err)
{
    size_t cReady = 0;
    {
        SmbLock lock;
        Db db;
        if (!OpenLocked(lock, db, QLIB_LOCK_SHARED, err)) {
            return 0;
        }
        VolumeCheck volumes;
        for (; cReady < items.size(); ++cReady) {
            Item &item = items[cReady];
            if (QLIBCUnicodeUTF8StrCaseCmp(item.name.c_str(), "home") == 0) {
                if (ShareHomeRecycleBinSet(1) != 0) {
                    break;
                }
                item.blHome = true;
                continue;
            }
            PQORVSHARE p = nullptr;
            int ret = QORVShareDBGet(db.get(), item.name.c_str(), &p);
            item.pre.reset(p);
            if (ret != 0) {
                break;
            }
            item.next.reset(QORVShareAlloc(item.pre.get()));
            if (!item.next) {
                break;
            }
            item.next->status |= QORV_SHARE_STATUS_RECYCLE;
            if (ShareSetICheckRecord(item.next.get()) != 0 || !volumes.Writable(item.next->szPath)) {
                break;
            }
        }
        if (cReady < items.size()) {
            err.Keep();
        }
    }
    for (size_t i = 0; i < cReady; ++i) {
        Item &item = items[i];
        // The recycle bin changes no other bit: a share indexed before is
        // indexed after, and its index only pauses meanwhile.
        if (!item.blHome && (item.pre->status & QORV_SHARE_STATUS_FILEINDEX) &&
            !ShareStatusIsLocked(item.pre->status)) {
            QORVIndexFindexNotify(item.pre->szName, 1);
            item.blNotified = true;
        }
    }
    return cReady;
}

void RunHooks(SHARESETPLUGIN &plugin, std::vector<Item> &items, size_t cReady, int nStep)
{
    for (size_t i = 0; i < cReady; ++i) {
        Item &item = items[i];
        if (item.blHome) {
            continue;
        }
        plugin.pOld = item.pre.get();
        plugin.pNew = item.next.get();
        plugin.result = nStep == QORV_PLUGIN_PRE ? 0 : item.result;
        if (ShareSetPluginRun(nStep, &plugin) != 0) {
            if (nStep == QORV_PLUGIN_PRE) {
                QLIB_LOGERR("Fail to execute share plugin (PRE)");
            } else {
                QLIB_LOGERR("Fail to execute share plugin (POST)");
            }
        }
    }
    plugin.pOld = nullptr;
    plugin.pNew = nullptr;
}

// Puts the records read under the lock back, from share `from` on: the
// shares a failure stops keep what they had.
void PutBack(PQORVSHAREDB pDb, std::vector<Item> &items, size_t from, size_t cStored)
{
    int err = QLIBCErrGet();
    for (size_t i = from; i < cStored; ++i) {
        Item &item = items[i];
        if (item.old && QORVShareDBSet(pDb, item.name.c_str(), item.old.get()) != 0) {
            QLIB_LOGERR("Failed to restore share %s", item.name.c_str());
        }
    }
    QLIBCErrSetCode(err);
}

// The info-file settings that name a share, read once for the pass and
// carried along share by share as each share's set would.
class Followers
{
  public:
    // 0, or -1 when a setting cannot be read (logged).
    int Read()
    {
        for (Copy &copy : copies_) {
            copy.blModel = QLIBCConfIsYes(copy.szModelKey);
            if (copy.blModel && USBCopyDestFolderKeyGet(copy.iKind, copy.szDest, sizeof(copy.szDest)) < 0) {
                QLIB_LOGERR("%s", copy.szLog);
                return -1;
            }
        }
        char szFtp[492] = {};
        cFtp_ = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "ftpanonymousroot", szFtp, sizeof(szFtp), 0);
        if (cFtp_ < 0) {
            QLIB_LOGERR("QLIBCFileGetKeyValue failed!! qorverr=[0x%04X]", QLIBCErrGet());
            return -1;
        }
        ftp_ = szFtp;
        char szDef[32] = {};
        cDef_ = QLIBCFileGetKeyValue(QLIB_INFO_FILE, "defshare", szDef, sizeof(szDef), 0);
        def_ = szDef;
        return 0;
    }

    // The copy destinations, the anonymous FTP root, the default share
    // and the service links of one share. 0, or -1 (logged) when a
    // failure fails the share.
    int Follow(const QORVSHARE *pOld, const QORVSHARE *pNew)
    {
        for (Copy &copy : copies_) {
            if (copy.blModel && strcmp(copy.szDest, pOld->szName) == 0 && USBCopySetDestFolder(copy.iKind, pNew) != 0) {
                QLIB_LOGERR("%s", copy.szLog);
                return -1;
            }
        }
        if (cFtp_ > 0 && QLIBCUnicodeUTF8StrCaseCmp(ftp_.c_str(), pOld->szName) == 0) {
            if (QLIBCINFOSetKeyValue("ftpanonymousroot", pNew->szName) != 0) {
                QLIB_LOGERR("QLIBCFileGetKeyValue failed!! qorverr=[0x%04X]", QLIBCErrGet());
                return -1;
            }
            ftp_ = pNew->szName;
        }
        const char *szWrite = nullptr;
        if (cDef_ > 0 && def_ == pOld->szName) {
            szWrite = pNew->szName;
        } else if (cDef_ == 0) {
            szWrite = "public";
        }
        if (szWrite) {
            if (QLIBCINFOSetKeyValue("defshare", szWrite) != 0) {
                QLIB_LOGERR("Failed to set key value(%s=\"%s\").", "defshare", szWrite);
            } else if (cDef_ == 0) {
                cDef_ = static_cast<int>(strlen(szWrite)) + 1;
                def_ = szWrite;
            }
        }
        if (QORVServiceShareUpdate(pOld->szName, pNew->szName, pNew->szPath) != 0) {
            QLIB_LOGERR("Failed to update service linke from %s to %s.", pOld->szName, pNew->szName);
        }
        return 0;
    }

  private:
    struct Copy {
        const char *szModelKey;
        int iKind;
        const char *szLog;
        bool blModel;
        char szDest[492];
    };
    Copy copies_[2] = {
        {"sdcopy", QORV_USBCOPY_KIND_SD, "Failed to get SDCopy destination folder", false, {}},
        {"usbcopy", QORV_USBCOPY_KIND_USB, "Failed to get USBCopy destination folder", false, {}},
    };
    std::string ftp_;
    int cFtp_ = 0;
    std::string def_;
    int cDef_ = 0;
};

// The right map and the Time Machine share of each stored share. A failure
// is only logged, as in a share set.
void FollowAfterDump(std::vector<Item> &items, size_t cStored)
{
    char szTm[492] = {};
    bool blTmKnown = QORVAfpUtilTimeMachineGet(szTm, sizeof(szTm)) >= 0;
    // The map keeps every share on a board that says so or a model without
    // internal disks; otherwise only shares of external disks, known by
    // their volume or their name ("usbshare...", "satashare...", the
    // backup shares), which the map set itself tells apart. Asked once
    // here, not once per share.
    const bool blMapAll = QORVBiosCapabilityGet() == 1 || QLIBCConfMaxDisksGet() == 0;
    for (size_t i = 0; i < cStored; ++i) {
        const QORVSHARE *pN = items[i].next.get();
        if (!pN) {
            continue;
        }
        bool blMapMaybe = blMapAll || strncmp(pN->szName, "usb", 3) == 0 || strncmp(pN->szName, "sata", 4) == 0 ||
                          strncmp(pN->szPath, "/volumeUSB", 10) == 0 || strncmp(pN->szPath, "/volumeSATA", 11) == 0;
        if (blMapMaybe && QORVShareMapSet(pN->szName, pN, nullptr) != 0) {
            QLIB_LOGERR("Failed to set share right map: old name: %s, new name: %s, errno=0x%04X", pN->szName,
                        pN->szName, QLIBCErrGet());
        }
        // Only the Time Machine share itself (or every share, when it
        // cannot be read) has anything to follow.
        if ((!blTmKnown || QLIBCUnicodeUTF8StrCaseCmp(szTm, pN->szName) == 0) &&
            QORVAfpUtilTimeMachineSet(pN->szName, pN->szName) != 0) {
            QLIB_LOGERR("Failed to rename time machine share: old: %s, new name: %s, errno=0x%04X", pN->szName,
                        pN->szName, QLIBCErrGet());
        }
    }
}

// The change itself, under the share lock held exclusively: every ready
// share stored, the settings that name it followed, the configuration
// written once. The number of shares whose change stands.
size_t Apply(std::vector<Item> &items, size_t cReady, ErrRecord &err)
{
    SmbLock lock;
    Db db;
    if (!OpenLocked(lock, db, QLIB_LOCK_EXCLUSIVE, err)) {
        return 0;
    }
    size_t cStored = 0;
    for (; cStored < cReady; ++cStored) {
        Item &item = items[cStored];
        if (item.blHome) {
            continue;
        }
        PQORVSHARE pN = item.next.get();
        PQORVSHARE p = nullptr;
        int ret = QORVShareDBGet(db.get(), pN->szName, &p);
        item.old.reset(p);
        if (ret != 0) {
            QLIB_LOGERR("Failed to get share naming %s", pN->szName);
            err.Keep();
            break;
        }
        // A share changed since it was read (another path, another
        // encryption state) would need a whole share set of its own.
        const QORVSHARE *pO = item.old.get();
        if (strcmp(pO->szPath, pN->szPath) != 0 || (pO->status & 0xF) != (pN->status & 0xF)) {
            QLIB_LOGERR("Share %s changed while its recycle bin was set", pN->szName);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            err.Keep();
            item.old.reset();
            break;
        }
        pN->status |= QORVShareDefaultStatusGet(pN->szName);
        if (pN->status & QORV_SHARE_STATUS_ENCRYPTED) {
            pN->cbEncKey = pO->cbEncKey;
        }
        if (QORVShareDBSet(db.get(), pO->szName, pN) != 0) {
            err.Keep();
            item.old.reset();
            break;
        }
    }

    Followers followers;
    if (followers.Read() != 0) {
        err.Keep();
        PutBack(db.get(), items, 0, cStored);
        cStored = 0;
    }
    for (size_t i = 0; i < cStored; ++i) {
        Item &item = items[i];
        if (!item.blHome && followers.Follow(item.old.get(), item.next.get()) != 0) {
            err.Keep();
            PutBack(db.get(), items, i, cStored);
            cStored = i;
            break;
        }
    }
    if (cStored > 0 && QORVShareDBDump(db.get()) != 0) {
        err.Keep();
        PutBack(db.get(), items, 0, cStored);
        return 0;
    }
    FollowAfterDump(items, cStored);
    db.reset();
    if (!lock.Release()) {
        err.Keep();
        return 0;
    }
    return cStored;
}

} // namespace

int QORVShareRecycleBinUpgrade()
{
    if (QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "cifs_recycle_bin_enabled", "yes", 0) != 1) {
        QLIBCFileRemoveKey(QLIB_INFO_FILE, "cifs_recycle_bin_enabled");
        return 0;
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl) {
        return -1;
    }
    if (QORVShareEnum(&psl, QORV_SHARE_ENUM_ALL) < 0) {
        QLIBCSzListFree(psl);
        return -1;
    }
    std::vector<Item> items(psl->nItem);
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        items[i].name = QLIBCSzListGet(psl, static_cast<int>(i));
    }
    QLIBCSzListFree(psl);
    if (QORVShareRecycleStatusSet("home", 1) != 0) {
        return -1;
    }

    ErrRecord err;
    size_t cReady = Prepare(items, err);
    size_t cStored = 0;
    SHARESETPLUGIN plugin{};
    if (QORVPluginInit("share", "share_set", &plugin.common) != 0) {
        QLIB_LOGERR("Fail to do plugin init[0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        plugin.common.blInit = 0;
        err.Keep();
    } else {
        RunHooks(plugin, items, cReady, QORV_PLUGIN_PRE);
        cStored = cReady > 0 ? Apply(items, cReady, err) : 0;
    }
    // After the change, as each share's set does once its lock is gone.
    // The share-to-share tools are there only on models that have them.
    const bool blS2s = QLIBCConfIsYes("support_s2s") == 1;
    for (size_t i = 0; i < cStored; ++i) {
        Item &item = items[i];
        item.result = 0;
        if (item.blHome) {
            continue;
        }
        if (blS2s && QORVBackupS2SWatchedShareUpdate(item.pre.get(), item.next.get()) != 0) {
            QLIB_LOGERR("Failed to update S2S watched share. remove share:[%s], add share:[%s]", item.pre->szName,
                        item.next->szName);
        }
        if ((item.next->status & QORV_SHARE_STATUS_FILEINDEX) && !ShareStatusIsLocked(item.next->status)) {
            QORVIndexFindexNotify(item.next->szName, 0);
        }
    }
    if (plugin.common.blInit) {
        RunHooks(plugin, items, cReady, QORV_PLUGIN_POST);
    }
    for (size_t i = cStored; i < cReady; ++i) {
        if (items[i].blNotified) {
            QORVIndexFindexNotify(items[i].pre->szName, 0);
        }
    }
    ShareSetPluginExit(&plugin);

    if (cStored < items.size()) {
        err.Restore();
        return -1;
    }
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "cifs_recycle_bin_enabled");
    return 0;
}
