// The kernel's dynamic-module flag: a system that boots with dynamic
// modules keeps its images on a boot partition instead of the flash.

#include <cstdio>
#include <memory>

#include "qlib_err.h"
#include "qlib_guard.h"
#include "qorv_sysfacts.h"

int QORVManUtilIsUsbBoot()
{
    FilePtr fp(fopen(SZF_SYS_HAS_DYN_MODULE, "re"));
    if (!fp) {
        QLIB_LOGERR("failed to open %s", SZF_SYS_HAS_DYN_MODULE);
        return 0;
    }
    int flag = 0;
    if (fscanf(fp.get(), "%d", &flag) != 1) {
        QLIB_LOGERR("fgets failed for SZF_SYS_HAS_DYN_MODULE");
        return 0;
    }
    return flag != 0 ? 1 : 0;
}
