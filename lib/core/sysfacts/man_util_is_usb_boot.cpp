// The kernel's dynamic-module flag: a system that boots with dynamic
// modules keeps its images on a boot partition instead of the flash.
#include <syslog.h>

#include <cstdio>
#include <memory>

#include "qorv_sysfacts.h"

namespace
{
struct FileCloser {
    void operator()(FILE *fp) const { (void)fclose(fp); }
};
} // namespace

int QORVManUtilIsUsbBoot()
{
    std::unique_ptr<FILE, FileCloser> fp(fopen(SZF_SYS_HAS_DYN_MODULE, "re"));
    if (!fp) {
        syslog(LOG_ERR, "%s(%d): failed to open %s", __FILE_NAME__, __LINE__, SZF_SYS_HAS_DYN_MODULE);
        return 0;
    }
    int flag = 0;
    if (fscanf(fp.get(), "%d", &flag) != 1) {
        syslog(LOG_ERR, "%s:%d fgets failed for SZF_SYS_HAS_DYN_MODULE", __FILE_NAME__, __LINE__);
        return 0;
    }
    return flag != 0 ? 1 : 0;
}
