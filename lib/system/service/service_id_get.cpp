// The service a share name belongs to, for the shared-folder operations
// that mark service shares and keep their links: only services kept in a
// shared folder of their name count, and only on a model that supports
// them.
#include <strings.h>

#include "qlib_err.h"
#include "qorv_service_int.h"

int QORVServiceIdGet(const char *szShareName)
{
    if (!szShareName || !*szShareName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return 0;
    }
    for (const QORVSERVICESHARENAME *pRow = QORVServiceShareTable; pRow->szShareName; ++pRow) {
        if (strcasecmp(pRow->szShareName, szShareName) != 0) {
            continue;
        }
        QORVSERVICE service;
        qsvc::FillFromTable(pRow->iId, &service);
        if (service.iShareType != QORV_SERVICE_SHARE_SHARED || !service.iSupported) {
            return 0;
        }
        return pRow->iId;
    }
    return 0;
}
