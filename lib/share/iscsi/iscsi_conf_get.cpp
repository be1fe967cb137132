// Loads the targets, LUNs and mappings a filter asks for, relates each
// mapping to its target and LUN, and with the relation filter keeps only
// what takes part in a mapping. Each file is read under its own lock, one
// after the other.
#include "qlib_err.h"
#include "qorv_iscsi.h"
#include "qorv_iscsi_int.h"

int QORViSCSIConfGet(const ISCSI_FILTER *pFilter, ISCSI_CONF *pConf)
{
    if (!pFilter || !pConf) {
        QLIB_LOGERR("Bad parameters");
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    *pConf = ISCSI_CONF{};
    const int flags = pFilter->iFlags;
    if ((flags & ISCSI_FILTER_TARGETS) && iscsiconf::TargetLoad(pFilter, pConf) < 0) {
        QLIB_LOGERR("Failed to load target configuration");
        QORViSCSIConfFree(pConf);
        return -1;
    }
    if ((flags & ISCSI_FILTER_LUNS) && iscsiconf::LunLoad(pFilter, pConf) < 0) {
        QLIB_LOGERR("Failed to load lun configuration");
        QORViSCSIConfFree(pConf);
        return -1;
    }
    if ((flags & ISCSI_FILTER_MAPPINGS) && iscsiconf::MappingLoad(pFilter, pConf) < 0) {
        QLIB_LOGERR("Failed to load mapping configuration");
        QORViSCSIConfFree(pConf);
        return -1;
    }
    iscsiconf::MappingMake(pConf);
    if (flags & ISCSI_FILTER_RELATED) {
        iscsiconf::Filter(pConf);
    }
    return 0;
}
