// The junior-model test that chooses the small flash layout: the model
// identifier names a junior (or SDK debug) model, or the hardware version
// line the kernel reports ends with "-j".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "qlib_file.h"
#include "qlib_guard.h"
#include "qorv_sysfacts.h"

int QORVManUtilIsJuniorModel()
{
    char szUnique[100] = {};
    if (QLIBCFileGetKeyValue("/etc.defaults/qorvinfo.conf", "unique", szUnique, sizeof(szUnique), 0) <= 0) {
        return 0;
    }
    std::string_view unique(szUnique);
    if (unique.size() < 6) {
        return 0;
    }
    if (unique.starts_with("sdkdebug") || unique.ends_with("_junior")) {
        return 1;
    }

    FilePtr fp(fopen(SZF_SYS_HW_VERSION, "re"));
    if (!fp) {
        return 0;
    }
    char szHwVersion[100] = {};
    if (!fgets(szHwVersion, sizeof(szHwVersion), fp.get())) {
        return 0;
    }
    // The kernel ends the line with a line feed; its last character is
    // dropped whatever it is.
    std::string_view hwVersion(szHwVersion);
    if (hwVersion.empty()) {
        return 0;
    }
    hwVersion.remove_suffix(1);
    return hwVersion.size() >= 2 && hwVersion.ends_with("-j") ? 1 : 0;
}
