// The updater executable: the start-up every mode shares, the command line,
// the chosen mode (usage, disk check, configuration upgrade or the normal
// patch run) and, for the normal run, the exit path that gives back what the
// run borrowed from the system and writes the last progress line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config_upgrade.h"
#include "platform.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_net.h"
#include "qorv_sysfacts.h"
#include "updater.h"
#include "updater_log.h"
#include "version.h"

namespace
{

constexpr const char *kRootMount = "/tmpRoot";

void PrintUsage()
{
    QORVSystemNoticePrint();
    puts("updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version file]] [-d vol]");
    puts(" -g: for group update");
    puts(" -c: Do configuration upgrade");
    puts(" -p: version file path for '-c' option ");
    puts(" -v: specify an avaible volume for upgrade task.");
    puts(" -x: decompress hda1.tgz to QorvUpgrade.tar, default to mv hda1.tgz to QorvUpgrade.tar.gz");
    puts(" -d: specify an upd@ter path and check version of system on disk.");
}

// Copies an option's argument; one that does not fit would silently name
// another volume or file, so it ends the run like a bad option.
bool CopyOption(int opt, char *szDst, size_t cbDst, const char *szArg)
{
    size_t cch = strlen(szArg);
    if (cch >= cbDst) {
        UPDT_MAIN_LOG("updater: argument of option [%c] is too long (%zu bytes at most): [%s]", opt, cbDst - 1, szArg);
        return false;
    }
    memcpy(szDst, szArg, cch + 1);
    return true;
}

// "-d": compares a patch's "VERSION" with the system on the disk's root
// partition; a disk without a readable system passes.
int DiskCheck()
{
    if (!gfNetworkInstall) {
        UPDT_MAIN_LOG("Bad parameters: is network install: %d", 0);
        return -1;
    }
    int code = 0;
    char szRootDev[32] = "";
    if (QORVDiskSysDevicePathGet(szRootDev, sizeof(szRootDev)) < 0 ||
        UPDTMountRootPartition(szRootDev, kRootMount) != 0) {
        UPDT_MAIN_LOG("fail to mount root partition at %s", kRootMount);
        code = 5;
    } else {
        SystemVersionInfo stSystem;
        PatchVersionInfo stPatch;
        if (UPDTGetSystemVersion(kRootMount, &stSystem, &code) < 0 ||
            (UPDTGetPatchVersion(gszVolumePath, &stPatch, &code) == 0 &&
             UPDTCompareVersion(&stSystem, &stPatch, 1, 1, &code) == 0)) {
            code = 0;
        }
    }
    UPDTUmountForce(kRootMount);
    return code;
}

// Gives back what the normal run borrowed, in this order, and writes the
// final progress line; a failure here is logged and never stops the path.
int ExitPath(UPDTRunContext &run)
{
    if (PLATSyscall(PLAT_SYS_MTD_BUFFER, 0) < 0) {
        int err = errno;
        UPDT_MAIN_LOG("fail to malloc mtd driver buffer, error = %d, %s", err, strerror(err));
        if (err != ENOSYS) {
            run.code = 23;
            UPDTSetExtraMessage("Please reboot the system and upgrade immediately.");
        }
    }
    if (run.fMtuChanged) {
        if (QORVNetSetMTUValue(run.szOldMtu, "eth0") == 0) {
            UPDT_MAIN_LOG("Change MTU Value of eth0 to %s.", run.szOldMtu);
        } else {
            UPDT_MAIN_LOG("failed to change MTU Value of eth0 to %s.", run.szOldMtu);
        }
    }
    free(run.pFisEntries);
    run.pFisEntries = nullptr;
    if (fchdir(run.fdStartDir) != 0) {
        run.code = 2;
    }
    close(run.fdStartDir);
    if (run.code != 0) {
        std::string strLine = "Failed to accomplish the update! (errno = " + std::to_string(run.code) + ")";
        UPDT_MAIN_LOG("%s", strLine.c_str());
        UPDTLog(strLine.c_str());
    }
    UPDTSetProgress(run.chStage, -run.code);
    return run.code;
}

} // namespace

int main(int argc, char **argv)
{
    UPDTRunContext run{};
    run.szProgram = argv[0];
    run.chStage = 'A';
    run.fdStartDir = -1;

    run.fDynModule = QORVManUtilIsUsbBoot();
    UPDT_MAIN_LOG("Start of the updater...");
    UPDTSetProgress('A', 0);
    UPDTLogTrim();
    UPDTLog("Start of the update...");
    (void)snprintf(gszVolumePath, sizeof(gszVolumePath), "%s", "/volume1");
    char szEvent[64] = "";
    char szVersionFile[128] = "";

    bool fConfigUpgrade = false;
    bool fDiskCheck = false;
    int opt;
    while ((opt = getopt(argc, argv, "hgxv:r:c:p:d:")) != -1) {
        bool fOk = true;
        switch (opt) {
        case 'h':
            PrintUsage();
            return 0;
        case 'g':
            gfGroupUpdate = 1;
            break;
        case 'x':
            run.fForceExtract = 1;
            break;
        case 'v':
            fOk = CopyOption(opt, gszVolumePath, sizeof(gszVolumePath), optarg);
            break;
        case 'r':
            run.fOptionR = 1;
            fOk = CopyOption(opt, gszVolumePath, sizeof(gszVolumePath), optarg);
            break;
        case 'c':
            fConfigUpgrade = true;
            fOk = CopyOption(opt, szEvent, sizeof(szEvent), optarg);
            break;
        case 'p':
            fOk = CopyOption(opt, szVersionFile, sizeof(szVersionFile), optarg);
            break;
        case 'd':
            fDiskCheck = true;
            fOk = CopyOption(opt, gszVolumePath, sizeof(gszVolumePath), optarg);
            break;
        default:
            UPDT_MAIN_LOG("updater: invalid option [%c]", opt);
            return -1;
        }
        if (!fOk) {
            return -1;
        }
    }
    gfNetworkInstall = access("/initrd", F_OK) != 0 ? 1 : 0;

    if (fDiskCheck) {
        return DiskCheck();
    }
    if (fConfigUpgrade) {
        return UPDTConfigUpgrade(szVersionFile, szEvent, 1);
    }

    UPDTPatchRun(&run);
    if (run.fdStartDir < 0) {
        return run.code;
    }
    return ExitPath(run);
}
