// What the daemon-control functions share: running a start script, and the
// table of services QLIBNetService walks.
#pragma once

#include <cstdint>

#define QORV_RC_DIR "/usr/qorv/etc/rc.d/"

// Runs "/usr/qorv/etc/rc.d/<szScript>" with one argument and waits: its
// exit code, or -1 when it was ended by a signal or cannot be waited for.
int DaemonIScript(const char *szScript, const char *szArg);

// Handles every service of the request mask, in the table's order, each
// whatever happened to the ones before, and returns the result mask.
uint32_t DaemonIRunServices(uint32_t uMask, int nAction);
