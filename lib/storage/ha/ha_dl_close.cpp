// Closes the HA library; the next call opens and sets it up again.
#include <dlfcn.h>

#include "qorv_ha.h"
#include "qorv_ha_int.h"

void QORVHADlClose()
{
    ha::LibraryState &state = ha::State();
    if (state.pHandle) {
        dlclose(state.pHandle);
        state.pHandle = nullptr;
    }
    state.blClose = true;
}
