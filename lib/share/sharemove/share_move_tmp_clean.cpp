// A share move's clean-up: the copy target of a destination is removed, so a
// failed or finished move leaves no second copy taking the volume's room.
#include <syslog.h>

#include <string>

#include "qlib_err.h"
#include "qorv_sharemove.h"
#include "qorv_sharemove_int.h"

int ShareMoveTmpClean(const char *szDestPath)
{
    if (!szDestPath) {
        QLIB_LOGERR("Parameters error.");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::string target;
    if (ShareMoveCopyTargetGet(szDestPath, target) != 0) {
        return -1;
    }
    if (ShareMoveTargetClear(target.c_str()) != 0) {
        QLIB_LOGERR("Failed to remove the dir which path =%s and type = [0]", target.c_str());
        return -1;
    }
    return 0;
}
