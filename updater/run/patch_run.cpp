// The normal run of the updater, step by step in its fixed order: layout
// choice, the patch folder, the analysis, the MTU of "eth0" for the run, the
// MTD driver buffer, the boot-loader script, the images (flash or boot
// partition), the payload, the migrations and the rollback path.
//
// The image write and the payload are the points of no return: a failure
// before them ends the run at once through the exit path, leaving the old
// images untouched; a failure at or after them rolls the flash back to the
// images saved in "b@ckup".
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boot_patch.h"
#include "config_upgrade.h"
#include "flash_patch.h"
#include "mtd.h"
#include "patch_plan.h"
#include "payload.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_proc.h"
#include "qorv_net.h"
#include "qorv_sysfacts.h"
#include "updater.h"
#include "updater_log.h"
#include "version.h"

namespace
{

// Copies a fixed layout into the run's tables, so the steps may change the copies.
template <size_t N> void LoadPatchTable(const UPDTPatchInfo (&table)[N], int nEntries)
{
    for (size_t i = 0; i < N; ++i) {
        gPatchInfo[i] = table[i];
    }
    gnPatchEntries = nEntries;
}

template <size_t N> void LoadDeviceTable(const PartitionDeviceEntry (&table)[N])
{
    for (size_t i = 0; i < N; ++i) {
        gPartitionDevices[i] = table[i];
    }
}

void ChooseLayout(const UPDTRunContext &run)
{
    if (run.fDynModule) {
        LoadPatchTable(gBootPatchTable, 3);
        UPDT_MAIN_LOG("Using KXM 4.0 Layout");
        return;
    }
    gfJunior = QORVManUtilIsJuniorModel();
    if (gfJunior) {
        gszDevMtdPartition = "/dev/mtd5";
        LoadPatchTable(gJuniorPatchTable, 6);
        LoadDeviceTable(gJuniorPartitionDevices);
        UPDT_MAIN_LOG("This is junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
    } else {
        gszDevMtdPartition = "/dev/mtd7";
        LoadPatchTable(gStandardPatchTable, 8);
        LoadDeviceTable(gStandardPartitionDevices);
        UPDT_MAIN_LOG("This is not junior, gszDevMtdPartition=[%s]", gszDevMtdPartition);
    }
}

// The patch folder is the folder of the program's own path, else "upd@te"
// of the volume. A path that does not fit would name another folder.
bool PatchFolder(const UPDTRunContext &run)
{
    const char *szSlash = strrchr(run.szProgram, '/');
    int cb;
    if (!szSlash) {
        cb = snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s/upd@te", gszVolumePath);
    } else if (szSlash == run.szProgram) {
        cb = snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "/");
    } else {
        cb = snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%.*s", static_cast<int>(szSlash - run.szProgram),
                      run.szProgram);
    }
    if (cb < 0 || static_cast<size_t>(cb) >= sizeof(gszUpdaterPath)) {
        UPDT_MAIN_LOG("the patch folder of [%s] is too long (%zu bytes at most)", run.szProgram,
                      sizeof(gszUpdaterPath) - 1);
        errno = ENAMETOOLONG;
        return false;
    }
    if (chdir(gszUpdaterPath) != 0) {
        return false;
    }
    return getcwd(gszUpdaterPath, sizeof(gszUpdaterPath)) != nullptr;
}

// Sets the MTU of "eth0" to 1500 for the run; the exit path puts the
// user's value back. A failed change may still have written "eth0_mtu" (the
// configuration is written whatever the card did), so the old value is
// remembered either way: otherwise the user's setting would be lost.
void MtuForTheRun(UPDTRunContext &run)
{
    if (QLIBCFileCheckKeyValue("/etc.defaults/qorvinfo.conf", "supportMTU", "yes", 1) != 1) {
        return;
    }
    char szMtu[16] = "";
    if (QLIBCFileGetKeyValue("/etc/qorvinfo.conf", "eth0_mtu", szMtu, sizeof(szMtu), 0) <= 0) {
        UPDT_MAIN_LOG("Failed to get MTU Value (eth0_mtu in /etc/qorvinfo.conf. QORV_ERR=[0x%04X %s:%d]", QLIBCErrGet(),
                      QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return;
    }
    if (strcmp(szMtu, "1500") == 0) {
        return;
    }
    if (QORVNetSetMTUValue("1500", "eth0") != 0) {
        UPDT_MAIN_LOG("Failed to ifconfig MTU Value(1500) of eth0. QORV_ERR=[0x%04X %s:%d]", QLIBCErrGet(),
                      QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    } else {
        UPDT_MAIN_LOG("Change MTU Value of eth0 to 1500.");
    }
    static_assert(sizeof(run.szOldMtu) >= sizeof(szMtu), "the remembered MTU holds any value read");
    memcpy(run.szOldMtu, szMtu, sizeof(szMtu));
    run.fMtuChanged = 1;
}

// Writes a progress line and remembers the stage reached, which the exit
// path's final line carries.
void Stage(UPDTRunContext &run, char chStage, int value)
{
    run.chStage = chStage;
    UPDTSetProgress(chStage, value);
}

// How the steps leave the run.
enum class Route {
    Next,     // go on with the next step
    EarlyEnd, // the exit path at once: no payload, migrations or rollback
    Rollback, // the rollback path, then the normal end
};

constexpr const char *kBootLoaderScript = "uboot_do_upd.sh";

Route Fail(UPDTRunContext &run, int code, Route route)
{
    run.code = code;
    return route;
}

// Runs the patch's boot-loader script when it has one. The script's own
// exit status is its business; only a shell that cannot run fails the run.
Route BootLoaderScript(UPDTRunContext &run)
{
    if (access(kBootLoaderScript, F_OK) != 0) {
        UPDT_MAIN_LOG("%s(%d):No %s, skip bootloader update", "QORVRedBootUpdCheckAndApply", __LINE__,
                      kBootLoaderScript);
        return Route::Next;
    }
    char szShell[] = "/bin/sh";
    char szScript[] = "uboot_do_upd.sh";
    char *const rgszArgv[] = {szShell, szScript, nullptr};
    if (QLIBCProcExecv(szShell, rgszArgv, 1) < 0) {
        UPDT_MAIN_LOG("%s(%d):Execute %s Error", "QORVRedBootUpdCheckAndApply", __LINE__, "/bin/sh uboot_do_upd.sh");
        UPDT_MAIN_LOG("fail to check if the uboot update is needed");
        return Fail(run, 19, Route::EarlyEnd);
    }
    return Route::Next;
}

// Reads the FIS directory, plans, saves the old partitions and writes the
// new images.
Route FlashImages(UPDTRunContext &run)
{
    size_t cbEntries = 0;
    int nCounted = QORVMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &cbEntries);
    if (nCounted <= 0) {
        // A run cut off after the directory was erased leaves it empty; the
        // directory it saved puts the unit back where that run started.
        if (nCounted == 0) {
            UPDT_MAIN_LOG("no entry in the FIS directory of %s", gszDevMtdPartition);
        }
        if (UPDTRestoreFisDirectory(gszDevMtdPartition) != 0 ||
            QORVMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &cbEntries) <= 0) {
            UPDT_MAIN_LOG("fail to get partition info");
            return Fail(run, 18, Route::EarlyEnd);
        }
    }
    run.pFisEntries = static_cast<FISDirectoryEntry *>(malloc(cbEntries));
    if (!run.pFisEntries) {
        int err = errno;
        UPDT_MAIN_LOG("malloc fail, errno = %d, %s", err, strerror(err));
        return Fail(run, 16, Route::EarlyEnd);
    }
    size_t cbRead = 0;
    int nEntries = QORVMTDGetPartitionInfo(gszDevMtdPartition, run.pFisEntries, cbEntries, &cbRead);
    if (nEntries < 0) {
        UPDT_MAIN_LOG("fail to get partition info");
        return Fail(run, 18, Route::EarlyEnd);
    }
    run.nFisEntries = nEntries;
    UPDT_MAIN_LOG("number of partitions = [%d]", nEntries);
    for (int i = 0; i < nEntries; ++i) {
        const FISDirectoryEntry &e = run.pFisEntries[i];
        UPDT_MAIN_LOG("[%.16s]  0x%08lX  0x%08lX  0x%08lX\n", e.name, static_cast<unsigned long>(e.ulFlashBase),
                      static_cast<unsigned long>(e.ulSize), static_cast<unsigned long>(e.ulDataLength));
    }

    Stage(run, 'P', 10);
    if (UPDTInitPatchInfo(run.pFisEntries, nEntries) != 0) {
        UPDT_MAIN_LOG("fail to initialize patch info ");
        return Fail(run, 19, Route::EarlyEnd);
    }
    Stage(run, 'P', 20);
    if (!gfGroupUpdate && UPDTBackupOldPartition(run.pFisEntries, nEntries) != 0) {
        UPDT_MAIN_LOG("fail to backup old patch info ");
        return Fail(run, 15, Route::EarlyEnd);
    }
    Stage(run, 'P', 60);
    if (UPDTDoPatch(run.pFisEntries, nEntries) != 0) {
        UPDT_MAIN_LOG("fail to patch new binaries!!");
        run.chStage = 'P';
        return Fail(run, 20, Route::Rollback);
    }
    Stage(run, 'P', 100);
    run.code = 0;
    return Route::Next;
}

// Gives the boot partition back after a failure; the failure's own code
// stands whatever the relock does.
void Relock()
{
    if (QORVBootPartitionLock() != 0) {
        UPDT_MAIN_LOG("fail to lock boot partition");
    }
}

// Installs the images on the boot partition of a unit whose kernel reports
// dynamic modules. The partition is held from the unlock to the relock.
Route BootImages(UPDTRunContext &run)
{
    if (QORVBootPartitionUnlock() != 0) {
        UPDT_MAIN_LOG("fail to unlock boot partition");
        return Fail(run, 21, Route::EarlyEnd);
    }
    Stage(run, 'P', 10);
    if (QORVBootInitPatch() != 0) {
        UPDT_MAIN_LOG("fail to initialize patch info");
        Relock();
        return Fail(run, 19, Route::EarlyEnd);
    }
    Stage(run, 'P', 20);
    if (QORVBootCheckSpace() != 0) {
        UPDT_MAIN_LOG("not enough size for upgrade");
        Relock();
        return Fail(run, 16, Route::EarlyEnd);
    }
    Stage(run, 'P', 30);
    if (!gfGroupUpdate && QORVBootBackupImages() != 0) {
        UPDT_MAIN_LOG("failed to backup images");
        Relock();
        return Fail(run, 15, Route::EarlyEnd);
    }
    Stage(run, 'P', 40);
    if (QORVBootInstallPatch(run.fOptionR) != 0) {
        UPDT_MAIN_LOG("failed to install images");
        // A group update saved nothing in this run: an older run's copies
        // must not come back in place of the images the unit had.
        if (!gfGroupUpdate) {
            QORVBootRestoreImages();
        }
        Relock();
        return Fail(run, 20, Route::EarlyEnd);
    }
    Stage(run, 'P', 60);
    if (!run.fOptionR && !gfGroupUpdate && QORVBootVerifyPatch() != 0) {
        UPDT_MAIN_LOG("failed to verify images");
        // Images that do not match their manifest must not boot: the saved
        // ones go back.
        QORVBootRestoreImages();
        Relock();
        run.chStage = 'P';
        return Fail(run, 21, Route::Rollback);
    }
    Stage(run, 'P', 70);
    if (QORVBootPartitionLock() == 0) {
        run.code = 0;
    } else {
        UPDT_MAIN_LOG("fail to lock boot partition");
        run.code = 21;
    }
    Stage(run, 'P', 80);
    Stage(run, 'P', 100);
    return Route::Next;
}

// Puts the saved flash images back (not in a group update, which saved
// none). True when a partition could not be put back from its saved copy:
// "b@ckup" then holds the only copy of its old image.
bool RollbackPath(UPDTRunContext &run)
{
    if (gfGroupUpdate || UPDTRollBack(run.pFisEntries, run.nFisEntries) == 0) {
        return false;
    }
    UPDT_MAIN_LOG("UPDTRollBack() fail");
    // The boot layout has no flash entries to put back: its rollback fails
    // before touching anything, and "b@ckup" holds nothing of this unit.
    return run.pFisEntries && run.nFisEntries > 0;
}

// Removes "b@ckup" of the patch folder, unless a failed rollback left in it
// the only copy of an old image.
void NormalEnd(bool fKeepBackup)
{
    std::string szBackup = std::string(gszUpdaterPath) + "/" + "b@ckup";
    if (fKeepBackup) {
        UPDT_MAIN_LOG("keep %s: the rollback could not put every partition back from it", szBackup.c_str());
        return;
    }
    int ret = QLIBCProcExec("/bin/rm", "-rf", szBackup.c_str());
    if (ret != 0) {
        UPDT_MAIN_LOG("fail to remove %s [%d]", szBackup.c_str(), ret);
    }
}

} // namespace

void UPDTPatchRun(UPDTRunContext *pRun)
{
    UPDTRunContext &run = *pRun;
    ChooseLayout(run);

    run.fdStartDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (run.fdStartDir < 0) {
        int err = errno;
        UPDT_MAIN_LOG("fail to open current directory. errno=%d, %s", err, strerror(err));
        run.code = 1;
        std::string strLine = "Failed to accomplish the update! (errno = " + std::to_string(run.code) + ")";
        UPDT_MAIN_LOG("%s", strLine.c_str());
        UPDTLog(strLine.c_str());
        UPDTSetProgress('A', -1);
        return;
    }

    if (!PatchFolder(run)) {
        int err = errno;
        UPDT_MAIN_LOG("fail to chdir, errno = %d, %s", err, strerror(err));
        run.code = 3;
        return;
    }
    Stage(run, 'A', 10);

    PatchVersionInfo stPatch{};
    if (!run.fOptionR && !gfGroupUpdate) {
        int code = UPDTAnalyze(gfNetworkInstall, &stPatch);
        if (code != 0) {
            int err = errno;
            UPDT_MAIN_LOG("fail to analyze, error = %d, %s", code, strerror(err));
            run.code = code;
            return;
        }
        Stage(run, 'A', 100);
    }

    MtuForTheRun(run);

    if (PLATSyscall(PLAT_SYS_MTD_BUFFER, 1) < 0) {
        int err = errno;
        UPDT_MAIN_LOG("fail to malloc mtd driver buffer, error = %d, %s", err, strerror(err));
        if (err != ENOSYS) {
            UPDTSetExtraMessage("Please reboot the system and upgrade immediately.");
            run.code = 23;
            return;
        }
    }

    Stage(run, 'P', 0);
    Route route = BootLoaderScript(run);
    if (route == Route::Next) {
        route = run.fDynModule ? BootImages(run) : FlashImages(run);
    }
    if (route == Route::EarlyEnd) {
        return;
    }

    if (route == Route::Next) {
        Stage(run, 'C', 0);
        if (!run.fOptionR && !gfGroupUpdate && UPDTStagePayload(&stPatch, run.fForceExtract) != 0) {
            run.chStage = 'C';
            run.code = UPDT_ERR_PAYLOAD;
            route = Route::Rollback;
        }
    }
    if (route == Route::Next) {
        if (!gfNetworkInstall) {
            UPDTConfigUpgrade("/etc.defaults/VERSION", "all", 0);
        }
        Stage(run, 'C', 100);
        Stage(run, 'R', 0);
        UPDT_MAIN_LOG("Congratulation!! The update has been completed!!");
        UPDTLog("Congratulation!! The update has been completed!!");
        if (run.code != 0) {
            route = Route::Rollback;
        }
    }
    bool fKeepBackup = route == Route::Rollback && RollbackPath(run);
    NormalEnd(fKeepBackup);
}
