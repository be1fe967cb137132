// The paths the NFS rules deal with: those below the data volumes.
#include <cstring>

#include "qorv_nfs.h"

int NFSIsVolumePath(const char *szPath)
{
    return szPath && *szPath && strncmp(szPath, "/volume", 7) == 0 ? 1 : 0;
}
