// The hidden working-folder names, in the order the walkers test them.
#include <initializer_list>

#include "qlib_err.h"
#include "qorv_ea.h"

int QORVEAHiddenDirListGet(PQLIBSZLIST *ppsl)
{
    if (!ppsl || !*ppsl) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *szName : {"@eaDir", "@tmp", ".QuorvaneWorkingDirectory"}) {
        if (QLIBCSzListPush(ppsl, szName) < 0) {
            return -1;
        }
    }
    return 0;
}
