// First use of the layer in a boot: origin nodes left by an earlier boot
// name devices that no longer exist, so they are swept once, and a marker
// in "/tmp" (emptied by every boot) says the sweep is done.
//
// Only a marker of root's own with one link counts: a link or a file
// another user planted at its name would otherwise stop the sweep for the
// whole boot. The marker is made without following a link, replacing
// whatever else stands at its name.
#include <fcntl.h>
#include <glob.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_fd.h"
#include "qlib_guard.h"
#include "qorv_snaporigin.h"

namespace
{

// True when the marker says the sweep is done, or cannot be looked at for
// another reason than its absence or a planted name.
bool MarkerStands()
{
    FdGuard fd(QLIBCFdOpenOwn(SNAPSHOT_ORIGIN_INIT_MARKER, O_RDONLY, 0));
    if (fd.fd >= 0) {
        return true;
    }
    return errno != ENOENT && errno != ELOOP && errno != EPERM && errno != EMLINK;
}

} // namespace

int SnapshotOriginModuleInit()
{
    if (MarkerStands()) {
        return 0;
    }
    bool blSwept = true;
    GlobGuard found;
    int rc = glob("/dev/mapper/vol*-origin", GLOB_NOSORT, nullptr, &found.g);
    if (rc == 0) {
        for (size_t i = 0; i < found.g.gl_pathc; ++i) {
            if (unlink(found.g.gl_pathv[i]) != 0 && errno != ENOENT) {
                blSwept = false;
            }
        }
    } else if (rc != GLOB_NOMATCH) {
        blSwept = false;
    }
    if (blSwept) {
        FdGuard marker(QLIBCFdOpenOwn(SNAPSHOT_ORIGIN_INIT_MARKER, O_WRONLY | O_CREAT, 0644));
    }
    return 0;
}
