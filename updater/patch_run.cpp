// The normal run of the updater, step by step in its fixed order: layout
// choice, the patch folder, the analysis, the MTU of "eth0" for the run and
// the MTD driver buffer. A failure before the images are written ends the
// run at once through the exit path, leaving the old images untouched.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "patch_plan.h"
#include "platform.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_net.h"
#include "qorv_sysfacts.h"
#include "updater.h"
#include "version.h"

#define UPDT_MAIN_LOG(fmt, ...) syslog(LOG_ERR, "%s:%d " fmt, "updater", __LINE__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

// Copies a fixed layout into the run's tables, so the steps may change the copies.
template <size_t N>
void LoadPatchTable(const UPDTPatchInfo (&table)[N], int nEntries)
{
    for (size_t i = 0; i < N; ++i) {
        gPatchInfo[i] = table[i];
    }
    gnPatchEntries = nEntries;
}

template <size_t N>
void LoadDeviceTable(const PartitionDeviceEntry (&table)[N])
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
// user's value back.
void MtuForTheRun(UPDTRunContext &run)
{
    if (QLIBCFileCheckKeyValue("/etc.defaults/qorvinfo.conf", "supportMTU", "yes", 1) != 1) {
        return;
    }
    char szMtu[16] = "";
    if (QLIBCFileGetKeyValue("/etc/qorvinfo.conf", "eth0_mtu", szMtu, sizeof(szMtu), 0) <= 0) {
        UPDT_MAIN_LOG("Failed to get MTU Value (eth0_mtu in /etc/qorvinfo.conf. QORV_ERR=[0x%04X %s:%d]",
                      QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return;
    }
    if (strcmp(szMtu, "1500") == 0) {
        return;
    }
    if (QORVNetSetMTUValue("1500", "eth0") != 0) {
        UPDT_MAIN_LOG("Failed to ifconfig MTU Value(1500) of eth0. QORV_ERR=[0x%04X %s:%d]", QLIBCErrGet(),
                      QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return;
    }
    UPDT_MAIN_LOG("Change MTU Value of eth0 to 1500.");
    snprintf(run.szOldMtu, sizeof(run.szOldMtu), "%s", szMtu);
    run.fMtuChanged = 1;
}

// Writes a progress line and remembers the stage reached, which the exit
// path's final line carries.
void Stage(UPDTRunContext &run, char chStage, int value)
{
    run.chStage = chStage;
    UPDTSetProgress(chStage, value);
}

}  // namespace

void UPDTPatchRun(UPDTRunContext *pRun)
{
    UPDTRunContext &run = *pRun;
    ChooseLayout(run);

    run.fdStartDir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (run.fdStartDir < 0) {
        int err = errno;
        UPDT_MAIN_LOG("fail to open current directory. errno=%d, %s", err, strerror(err));
        run.code = 1;
        char szLine[64];
        snprintf(szLine, sizeof(szLine), "Failed to accomplish the update! (errno = %d)", run.code);
        UPDT_MAIN_LOG("%s", szLine);
        UPDTLog(szLine);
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
}
