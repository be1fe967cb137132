// QORVServiceShareLinkSet for a name of the service-share name table, as
// the tables and tools name the services ("printer" for the spool).
#include <cstring>

#include "qlib_err.h"
#include "qorv_service.h"

int QORVServiceShareLinkSetByName(const char *szShareName)
{
    if (!szShareName) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const QORVSERVICESHARENAME *pRow = QORVServiceShareTable; pRow->szShareName; ++pRow) {
        if (strcmp(pRow->szShareName, szShareName) == 0) {
            return QORVServiceShareLinkSet(pRow->iId);
        }
    }
    return -1;
}
