// Copies the layer file to "/etc/space/vspace_layer.conf", the copy kept
// beside the rest of the space configuration. Only a copy that could not
// run at all counts as a failure.
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_vspace.h"

int QORVVirtualSpaceLayerArchive()
{
    if (QLIBCProcExec("/bin/cp", "-f", VSPACE_LAYER_FILE, VSPACE_LAYER_ARCHIVE_FILE) < 0) {
        return -1;
    }
    return 0;
}
