// The first logical volume on a physical volume, from the segments pvs
// lists. The physical volume is compared whole: "/dev/md10" must never
// find what lies on "/dev/md101", since the caller removes what it finds.
#include <string>
#include <vector>

#include "../qorv_storage_int.h"
#include "qlib_err.h"
#include "qorv_lvm.h"
#include "qorv_lvm_int.h"

int QORVLvmGetLvpath(const char *szDev, char *szBuf, size_t cbBuf)
{
    if (!szDev || !*szDev || !szBuf || cbBuf == 0) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    std::vector<std::string> argv = {LVM_PVS,       "-o",          "pv_name,vg_name,lv_name,origin",
                                     "--noheading", "--separator", ":"};
    std::string szOutput;
    if (lvm::RunRead(argv, szOutput) < 0) {
        QLIB_LOGERR("Failed to do '%s'", lvm::CommandText(argv).c_str());
        return -1;
    }
    for (const std::string &line : lvm::Lines(szOutput)) {
        std::string szLine = lvm::Trimmed(line);
        if (szLine.compare(0, szLine.find(':'), szDev) != 0) {
            continue;
        }
        lvm::PvsOriginLine segment;
        switch (lvm::ParsePvsOriginLine(szLine, segment)) {
        case lvm::PvsOriginResult::NoPvSeparator:
            QLIB_LOGERR("szBuf=%s", szLine.c_str());
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        case lvm::PvsOriginResult::NoVgSeparator:
            QLIB_LOGERR("pvg=%s", szLine.c_str());
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        case lvm::PvsOriginResult::NoLvSeparator:
            QLIB_LOGERR("plv=%s", szLine.c_str());
            QLIB_ERR_SET(ERR_BAD_FORMAT);
            return -1;
        case lvm::PvsOriginResult::Ok:
            break;
        }
        // Free extents print a segment without a volume, and a physical
        // volume of no group one without a group either.
        if (segment.vg.empty() || segment.lv.empty()) {
            continue;
        }
        return storage::CopyOut("/dev/" + segment.vg + "/" + segment.lv, szBuf, cbBuf);
    }
    QLIB_ERR_SET(ERR_NOT_FOUND);
    return -1;
}
