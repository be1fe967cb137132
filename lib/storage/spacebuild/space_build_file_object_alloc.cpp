// A new, empty building task with its two device lists.
#include <syslog.h>

#include <cstdlib>

#include "qlib_err.h"
#include "qorv_spacebuild.h"

SPACE_BUILD_TASK *QORVSpaceBuildFileObjectAlloc()
{
    // calloc leaves both list pointers and pNext null. A list that fails to allocate is therefore
    // null when the task is freed below.
    auto *pTask = static_cast<SPACE_BUILD_TASK *>(calloc(1, sizeof(SPACE_BUILD_TASK)));
    if (!pTask) {
        QLIB_LOG(LOG_DEBUG, "Failed to alloc space building object, errno=%m");
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pTask->pslBuildingDevices = QLIBCSzListAlloc(64);
    pTask->pslDisks = QLIBCSzListAlloc(64);
    // Either list missing fails the whole task. The chain free releases the list that did
    // allocate, and since pNext is null it stops after this one task.
    if (!pTask->pslBuildingDevices || !pTask->pslDisks) {
        QLIB_LOG(LOG_DEBUG, "Failed to alloc space building device, errno=0x%X", QLIBCErrGet());
        QORVSpaceBuildFileObjectFree(pTask);
        return nullptr;
    }
    return pTask;
}
