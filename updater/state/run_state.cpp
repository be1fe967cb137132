// The run state shared by main and the patch steps. One run per process.
#include "updater.h"

char gszVolumePath[32] = "/volume1";
char gszUpdaterPath[256] = "";
int gfGroupUpdate = 0;
int gfNetworkInstall = 0;
int gfJunior = 0;
const char *gszDevMtdPartition = "/dev/mtd7";
int gnPatchEntries = 0;
uint32_t gEraseBlockSize = 0;
uint64_t gullProgressDone = 0;
uint64_t gullProgressTotal = 0;
UPDTPatchInfo gPatchInfo[UPDT_MAX_PATCH_ENTRIES + 1] = {};
PartitionDeviceEntry gPartitionDevices[UPDT_MAX_PATCH_ENTRIES + 1] = {};
