// Writes the Windows domain's administrator groups into "admin users" of
// the share configuration, so domain administrators keep their rights
// after the update.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

int UpdateAddDomainAdminUsers()
{
    int ret = QORVGroupAddDomainAdminGrp();
    if (ret != 0) {
        QLIB_LOGERR("Fail to add 'admin users' entry to smb.conf[0x%04X %s:%d]", QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
    }
    return ret;
}
