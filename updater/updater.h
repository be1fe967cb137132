// The updater's run state and its own operations.
#pragma once

#include <cstdint>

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
