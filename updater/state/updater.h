// The updater's run state and its own operations.
#pragma once

#include <syslog.h>

#include <cstdint>

// Files through which other programs follow a run.
#define SZF_UPDATE_PROGRESS "/tmp/update.progress"
#define SZF_UPDATE_MESSAGE "/tmp/update.message"
#define SZF_UPDATE_LOG "/var/log/qorvupdate.log"
#define SZK_EXTRAMSG "extramsg"
#define SZ_MESSAGE_FORMAT "%s=\"%s\"\n"

// Run state, set once by main and read by the patch steps.
extern char gszVolumePath[32];
extern char gszUpdaterPath[256];
extern int gfGroupUpdate;
extern int gfNetworkInstall;
extern int gfJunior;
extern const char *gszDevMtdPartition;
extern int gnPatchEntries;
extern uint32_t gEraseBlockSize;
extern uint64_t gullProgressDone;
extern uint64_t gullProgressTotal;

// One row of the patch-entry table: which image goes into which partition,
// and the plan for it.
struct UPDTPatchInfo {
    const char *part; // partition name, as in the FIS directory
    const char *file; // image file name in the patch folder
    uint32_t start;   // flash offset of the partition
    uint32_t datalen; // bytes of the image
    uint32_t size;    // partition size in bytes
    int balance;      // whole erase blocks of the partition minus those the image needs
    int delta;        // erase blocks gained (positive) or given away (negative) by the resize
    int fneedupdate;  // 1 when the partition is to be written
    int mandatory;    // 1 when the image must be present (boot layout)
};

// Partition name to device path.
struct PartitionDeviceEntry {
    const char *szName;
    const char *szDevice;
};

// The patch-entry table and the partition-device table of the run, copied
// from the fixed tables of the layout; a row with a null name ends each.
constexpr int UPDT_MAX_PATCH_ENTRIES = 8;
extern UPDTPatchInfo gPatchInfo[UPDT_MAX_PATCH_ENTRIES + 1];
extern PartitionDeviceEntry gPartitionDevices[UPDT_MAX_PATCH_ENTRIES + 1];

// Run-state files and the command runner.
int UPDTWriteLockedFile(const char *szPath, const char *szText, int fRetry);
int UPDTSetProgress(char chStage, int value);
void UPDTLog(const char *szText);
void UPDTLogTrim();
int UPDTExecute(const char *szCommand);
// Leaves one sentence for the user interface in the message file.
int UPDTSetExtraMessage(const char *szSentence);

// What main and the steps of the normal run share beyond the run state:
// the exit path gives back what the steps borrowed from the system.
struct FISDirectoryEntry;
struct UPDTRunContext {
    const char *szProgram;          // argv[0]
    int fOptionR;                   // "-r"
    int fForceExtract;              // "-x"
    int fDynModule;                 // the kernel reports dynamic modules
    char chStage;                   // stage letter reached
    int code;                       // exit code so far
    int fdStartDir;                 // folder the program was started in; -1 until opened
    int fMtuChanged;                // the run set the MTU of "eth0" to 1500
    char szOldMtu[16];              // the MTU text to put back
    FISDirectoryEntry *pFisEntries; // FIS directory read by the run; freed at exit
    int nFisEntries;
};

// The normal run's steps, from the layout choice to the removal of
// "b@ckup". Leaves the code and stage in the context; fdStartDir stays -1
// when the start folder could not be opened (the run then ends without the
// exit path).
void UPDTPatchRun(UPDTRunContext *pRun);
