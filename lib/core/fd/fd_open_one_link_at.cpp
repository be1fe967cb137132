// Opens a name in a folder of a share, whose files belong to their users:
// the owner does not count there, but root never follows a link planted at
// the name nor writes, reads or chmods a file that has another name
// elsewhere (a hard link to a file the user could not reach).
#include "qlib_fd.h"
#include "qlib_fd_internal.h"

int QLIBCFdOpenOneLinkAt(int fdDir, const char *szName, int flags, mode_t mode)
{
    return qlibfd::OpenChecked(fdDir, szName, flags, mode, true);
}
