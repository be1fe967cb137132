// The UUID of a logical volume, as lvs prints it. A volume lvs does not
// know prints nothing, which is a failure: the buffer holds no UUID then.
#include <cstring>
#include <string>
#include <vector>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmLvUuidGet(const char *szLvPath, char *szBuf, size_t cbBuf)
{
    if (!szLvPath || !*szLvPath || !szBuf || cbBuf == 0) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> argv = {LVM_LVS, "--noheading", "-o", "lv_uuid", szLvPath};
    std::string szOutput;
    if (lvm::RunRead(argv, szOutput) < 0) {
        QLIB_LOGERR("Failed to do '%s', errno=%m", lvm::CommandText(argv).c_str());
        return -1;
    }
    std::vector<std::string> lines = lvm::Lines(szOutput);
    std::string szUuid = lines.empty() ? std::string() : lvm::Trimmed(lines[0]);
    if (szUuid.empty()) {
        QLIB_LOGERR("No lv_uuid of %s from '%s'", szLvPath, lvm::CommandText(argv).c_str());
        QLIB_ERR_SET(ERR_NOT_FOUND);
        return -1;
    }
    return storage::CopyOut(szUuid, szBuf, cbBuf);
}
