// Leaves the packages that came with the patch on the volume, where the
// next system start installs them. A package folder an earlier run left
// there is replaced: moved onto it, the new one would end up inside it.
// Failures are only logged; the run goes on without the packages.
#include <sys/stat.h>

#include <string>

#include "payload.h"
#include "qlib_err.h"
#include "qlib_proc.h"
#include "updater.h"

int UPDTMovePackages()
{
    UPDTSetProgress('C', UPDT_PAYLOAD_PROGRESS_END);
    std::string packages = std::string(gszUpdaterPath) + "/" UPDT_PACKAGES_FOLDER;
    struct stat st;
    if (stat(packages.c_str(), &st) != 0) {
        return 0;
    }
    std::string staged = std::string(gszVolumePath) + "/" UPDT_PACKAGES_STAGED;
    if (lstat(staged.c_str(), &st) == 0 && QLIBCProcExec("/bin/rm", "-rf", staged.c_str()) != 0) {
        QLIB_LOGERR("remove %s fail [%m]", staged.c_str());
        QLIB_LOGERR("mv packages to %s/QorvUpgradePackages fail.", gszVolumePath);
        return -1;
    }
    if (QLIBCProcExec("/bin/mv", "-f", packages.c_str(), staged.c_str()) != 0) {
        QLIB_LOGERR("mv packages to %s/QorvUpgradePackages fail.", gszVolumePath);
        return -1;
    }
    return 0;
}
