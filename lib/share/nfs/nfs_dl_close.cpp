// Unloads the export-entry library when it is loaded.
#include <dlfcn.h>

#include "qorv_nfs.h"
#include "qorv_nfs_int.h"

void NFSDlClose()
{
    if (nfs::g_pExportLib) {
        dlclose(nfs::g_pExportLib);
        nfs::g_pExportLib = nullptr;
    }
}
