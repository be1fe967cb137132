// First use of the layer in a boot: origin nodes left by an earlier boot
// name devices that no longer exist, so they are swept once, and a marker
// in "/tmp" (emptied by every boot) says the sweep is done.
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_snaporigin.h"

int SnapshotOriginModuleInit()
{
    struct stat st;
    if (stat(SNAPSHOT_ORIGIN_INIT_MARKER, &st) == 0 || errno != ENOENT) {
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
        QLIBCFileTouch(SNAPSHOT_ORIGIN_INIT_MARKER);
    }
    return 0;
}
