// The NFS rule operations' inner helpers.
#include "qorv_nfs_int.h"

#include <cstring>

namespace nfs
{

void *g_pExportLib = nullptr;

bool Library::Load()
{
    if (NFSDlOpenFunc(&pfnSet, &pfnGet, &pfnEnd) != 0) {
        return false;
    }
    loaded_ = true;
    return true;
}

void Library::Unload()
{
    if (loaded_) {
        NFSDlClose();
        loaded_ = false;
    }
}

bool HostIsWritable(const char *szHost)
{
    // A word that starts with '-' is read as the path's default options.
    return szHost && *szHost && *szHost != '-' && OptionIsWritable(szHost);
}

bool OptionIsWritable(const char *szText)
{
    if (!szText) {
        return true;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(szText); *p; ++p) {
        if (*p <= 0x20 || *p == 0x7F || strchr("()\"#,\\", *p)) {
            return false;
        }
    }
    return true;
}

} // namespace nfs
