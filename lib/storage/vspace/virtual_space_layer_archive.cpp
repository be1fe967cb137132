// Copies the layer file to "/etc/space/vspace_layer.conf", the copy kept
// beside the rest of the space configuration. Only a copy that could not
// run at all counts as a failure.
//
// The copy tool reads the layer file by its name in "/tmp" and would
// follow a link planted there, so it runs only while that name is a file
// of root's own (which no other user can then remove or rename); no file,
// or a refused one, leaves the copy as it was, as a failed copy would.
#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "qorv_vspace.h"

int QORVVirtualSpaceLayerArchive()
{
    if (storage::OwnFileCheck(VSPACE_LAYER_FILE) != 1) {
        return 0;
    }
    if (QLIBCProcExec("/bin/cp", "-f", VSPACE_LAYER_FILE, VSPACE_LAYER_ARCHIVE_FILE) < 0) {
        return -1;
    }
    return 0;
}
