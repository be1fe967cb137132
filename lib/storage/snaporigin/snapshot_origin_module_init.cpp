// First use of the layer in a boot: origin nodes left by an earlier boot
// name devices that no longer exist, so they are swept once, and a marker
// in "/tmp" (emptied by every boot) says the sweep is done.
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qlib_file.h"
#include "qorv_snaporigin.h"

int SnapshotOriginModuleInit()
{
    struct stat st;
    if (stat(SNAPSHOT_ORIGIN_INIT_MARKER, &st) == 0 || errno != ENOENT) {
        return 0;
    }
    bool blSwept = true;
    glob_t g = {};
    int rc = glob("/dev/mapper/vol*-origin", GLOB_NOSORT, nullptr, &g);
    if (rc == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            if (unlink(g.gl_pathv[i]) != 0 && errno != ENOENT) {
                blSwept = false;
            }
        }
    } else if (rc != GLOB_NOMATCH) {
        blSwept = false;
    }
    globfree(&g);
    if (blSwept) {
        QLIBCFileTouch(SNAPSHOT_ORIGIN_INIT_MARKER);
    }
    return 0;
}
