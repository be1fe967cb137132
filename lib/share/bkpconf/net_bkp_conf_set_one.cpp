// Writes one network set into its file: a new section, or the old section
// replaced (and renamed when the record's name differs) keeping the keys the
// record does not carry. Integers are stored in full.
#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"

int QORVNetBkpConfSetOne(const char *old_section, const QORVNETBKPCONF *rec)
{
    auto fill = [&](PQLIBSZHASH &psh) {
        using bkpconf::Put;
        using bkpconf::PutInt;
        bool ok = PutInt(&psh, "last_bkp_status", rec->iLastBkpStatus) && PutInt(&psh, "ssh", rec->blSsh) &&
                  PutInt(&psh, "data_compression", rec->blCompression) &&
                  PutInt(&psh, "server_type", rec->iServerType) && PutInt(&psh, "blockbkp", rec->blBlockBkp) &&
                  PutInt(&psh, "incrbkp", rec->blIncrBkp) && PutInt(&psh, "maxConfVersion", rec->nMaxConfVersion) &&
                  PutInt(&psh, "bandwidthlimit", rec->nBandwidthLimit) && Put(&psh, "bkp_server", rec->szBkpServer) &&
                  Put(&psh, "bkp_ip", rec->szBkpIP) && Put(&psh, "bkp_auth_user", rec->szBkpAuthUser) &&
                  Put(&psh, "server_pass", rec->szServerPass) && Put(&psh, "last_bkp_time", rec->szLastBkpTime) &&
                  Put(&psh, "bkp_module", rec->szBkpModule) && Put(&psh, "server_pass2", rec->szServerPass2) &&
                  Put(&psh, "bkp_folders", rec->szBkpFolders) && Put(&psh, "bkp_apps", rec->szBkpApps) &&
                  Put(&psh, "last_bkp_user", rec->szLastBkpUser);
        if (ok) {
            if (rec->iDataVersion == 1 || rec->iDataVersion == 2) {
                ok = Put(&psh, "data_version", rec->iDataVersion == 2 ? "kxm_3_1" : "kxm_3_0");
            } else {
                QLIB_LOGERR("invalid data format");
            }
        }
        return ok;
    };
    return bkpconf::StoreRecord(QORV_NETBKP_CONF, old_section, rec ? rec->szSetName : nullptr, fill);
}
