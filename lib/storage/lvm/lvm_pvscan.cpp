// Has LVM scan the disks for physical volumes again, so the listings that
// follow see volumes that appeared since.
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmPvscan()
{
    std::vector<std::string> argv = {LVM_LVM, "pvscan"};
    int ret = lvm::Run(argv);
    if (ret != 0) {
        QLIB_LOGERR("Failed to '%s', errno=[%d]", lvm::CommandText(argv).c_str(), ret);
        QLIB_ERR_SET(ERR_EXEC);
        return -1;
    }
    return 0;
}
