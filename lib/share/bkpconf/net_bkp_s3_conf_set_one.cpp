// Writes one S3 set into its file: a new section, or the old section
// replaced (and renamed when the record's name differs) keeping the keys the
// record does not carry. Integers are stored in full.
#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"

int QORVNetBkpS3ConfSetOne(const char *old_section, const QORVNETBKPS3CONF *rec)
{
    auto fill = [&](PQLIBSZHASH &psh) {
        using bkpconf::Put;
        using bkpconf::PutInt;
        bool ok = PutInt(&psh, "last_bkp_status", rec->iLastBkpStatus) && PutInt(&psh, "ssh", rec->blSsh) &&
                  PutInt(&psh, "incrbkp", rec->blIncrBkp) && PutInt(&psh, "RRS", rec->blRRS) &&
                  PutInt(&psh, "maxConfVersion", rec->nMaxConfVersion) && Put(&psh, "accesskey", rec->szAccessKey) &&
                  Put(&psh, "secretkey", rec->szSecretKey) && Put(&psh, "last_bkp_time", rec->szLastBkpTime) &&
                  Put(&psh, "bucket_name", rec->szBucketName) && Put(&psh, "bkp_folders", rec->szBkpFolders) &&
                  Put(&psh, "bkp_apps", rec->szBkpApps);
        return ok;
    };
    return bkpconf::StoreRecord(QORV_NETBKPS3_CONF, old_section, rec ? rec->szSetName : nullptr, fill);
}
