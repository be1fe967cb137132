// QORVEARemove for a caller that keeps the resource fork: the flag is
// process-wide for the length of the call.
#include "qorv_ea.h"
#include "qorv_ea_int.h"

namespace ea
{
extern bool g_bKeepResource;
} // namespace ea

int QORVEARemoveKeepResource(const char *szPath, int iFSType)
{
    const int noIndex[2] = {0, 0};
    ea::g_bKeepResource = true;
    int ret = QORVEARemove(szPath, iFSType, noIndex);
    ea::g_bKeepResource = false;
    return ret;
}
