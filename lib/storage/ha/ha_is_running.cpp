// Whether HA runs: the HA service's own marker says so, else the settings.
// A "no" is cached in a marker so later calls answer at once, but settings
// that say yes outrank it: HA switched on since then must not stay off
// until the next start.
#include <fcntl.h>
#include <unistd.h>

#include "qlib_fd.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_ha.h"
#include "qorv_ha_int.h"

int QORVHAIsRunning()
{
    if (ha::MarkerHeld(HA_RUNNING_MARKER)) {
        return 1;
    }
    if (QLIBCFileCheckKeyValue(QLIB_DEFAULTS_INFO_FILE, "support_ha", "yes", 0) == 1 &&
        QLIBCFileCheckKeyValue(QLIB_INFO_FILE, "runha", "yes", 0) == 1) {
        unlink(HA_NOT_RUNNING_MARKER);
        return 1;
    }
    if (ha::MarkerHeld(HA_NOT_RUNNING_MARKER)) {
        return 0;
    }
    // Whatever else stands at the marker's name is not ours to trust: it is
    // replaced by a new file, never written through.
    FdGuard marker(QLIBCFdOpenOwn(HA_NOT_RUNNING_MARKER, O_WRONLY | O_CREAT, 0644));
    return 0;
}
