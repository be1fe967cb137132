// Writes one local set into its file: a new section, or the old section
// replaced (and renamed when the record's name differs) keeping the keys the
// record does not carry. The destination kind is stored as its word.
#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"

int QORVLocalBkpConfSetOne(const char *old_section, const QORVLOCALBKPCONF *rec)
{
    auto fill = [&](PQLIBSZHASH &psh) {
        using bkpconf::Put;
        using bkpconf::PutInt;
        static const char *const rgszWord[] = {"internal", "usb", "esata", "usbbkp", "esatabkp"};
        const char *szType = rec->iDestType >= 0 && rec->iDestType <= 4 ? rgszWord[rec->iDestType] : "";
        bool ok = Put(&psh, "dest_type", szType) && PutInt(&psh, "incrbkp", rec->blIncrBkp) &&
                  PutInt(&psh, "maxConfVersion", rec->nMaxConfVersion) && Put(&psh, "dest_id", rec->szDestId) &&
                  Put(&psh, "dest_share", rec->szDestShare) && Put(&psh, "bkp_folders", rec->szBkpFolders) &&
                  Put(&psh, "bkp_apps", rec->szBkpApps) && Put(&psh, "last_bkp_time", rec->szLastBkpTime) &&
                  Put(&psh, "last_bkp_result", rec->szLastBkpResult);
        return ok;
    };
    return bkpconf::StoreRecord(QORV_LOCALBKP_CONF, old_section, rec ? rec->szSetName : nullptr, fill);
}
