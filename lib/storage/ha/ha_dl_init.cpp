// Opens the HA library and sets it up. A library whose set-up failed is
// closed again, so that no later call uses it half-ready and the next call
// tries anew.
#include <dlfcn.h>
#include <syslog.h>

#include "qlib_err.h"
#include "qorv_ha.h"
#include "qorv_ha_int.h"

int QORVHADlInit()
{
    ha::LibraryState &state = ha::State();
    if (state.pHandle) {
        return 0;
    }
    if (!QORVHAIsRunning()) {
        return -2;
    }
    void *pHandle = dlopen(HA_LIBRARY, RTLD_LAZY);
    if (!pHandle) {
        QLIB_LOGERR("Failed to dlopen.\n");
        return -1;
    }
    dlerror();
    auto envPathInit = reinterpret_cast<HA_ENV_PATH_INIT>(dlsym(pHandle, "HAEnvPathInit"));
    const char *szError = dlerror();
    if (szError) {
        QLIB_LOGERR("Failed to dlsym: %s\n", szError);
    } else if (!envPathInit) {
        QLIB_LOGERR("null function pointer.\n");
    } else if (envPathInit(nullptr) == -1) {
        QLIB_LOGERR("Failed to HAEnvPathInit.\n");
    } else {
        state.pHandle = pHandle;
        state.blClose = false;
        return 0;
    }
    dlclose(pHandle);
    return -1;
}
