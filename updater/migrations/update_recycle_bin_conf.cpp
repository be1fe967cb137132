// The recycle bin was one switch for every share in older releases; this
// release keeps it per share.
#include "migrations.h"
#include "qlib_err.h"
#include "qorv_shareset.h"

int UpdateRecycleBinConf()
{
    if (QORVShareRecycleBinUpgrade() < 0) {
        QLIB_LOGERR("Upgrade recycle bin conf failed. [0x%04X %s:%d]", QLIBCErrGet(), QLIB_ERR_FILE_OR_EMPTY(),
                    QLIBCErrGetLine());
        return -1;
    }
    return 0;
}
