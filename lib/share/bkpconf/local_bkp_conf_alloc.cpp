// Builds one local set from its section's pairs, with the defaults of absent keys.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"

// Returns null on bad arguments, on a failed host id lookup, or when any allocation fails.
QORVLOCALBKPCONF *QORVLocalBkpConfAlloc(const char *szName, PQLIBSZHASH psh)
{
    if (!szName || !*szName || !psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::string hostId;
    if (!bkpconf::HostId(hostId)) {
        return nullptr;
    }
    auto *rec = static_cast<QORVLOCALBKPCONF *>(calloc(1, sizeof(QORVLOCALBKPCONF)));
    if (!rec) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // dest_type is stored as its index in rgszWord, for example "usb" gives 1. A word that is
    // absent or unknown keeps QORV_LOCALBKP_DEST_NONE.
    rec->iDestType = QORV_LOCALBKP_DEST_NONE;
    if (const char *szType = QLIBCSzHashGetValue(psh, "dest_type")) {
        static const char *const rgszWord[] = {"internal", "usb", "esata", "usbbkp", "esatabkp"};
        for (int i = 0; i < 5; i++) {
            if (strcmp(szType, rgszWord[i]) == 0) {
                rec->iDestType = i;
            }
        }
    }
    // Absent keys take these defaults: incremental off, metadata, EA backup and the configuration
    // version limit set to 1.
    rec->blIncrBkp = bkpconf::IntValue(psh, "incrbkp", 0);
    rec->blMetadataBkp = bkpconf::IntValue(psh, "metadatabkp", 1);
    rec->blQorvEaBkp = bkpconf::IntValue(psh, "qorveabkp", 1);
    rec->nMaxConfVersion = bkpconf::IntValue(psh, "maxConfVersion", 1);

    // The default task id is the host id with "_0" added, cut to 80 characters; for example
    // "h_0A0B0C0D0E0F" gives "h_0A0B0C0D0E0F_0".
    std::string taskId = (hostId + "_0").substr(0, 80);
    rec->szSetName = strdup(szName);
    rec->szDestId = bkpconf::DupValue(psh, "dest_id");
    rec->szDestShare = bkpconf::DupValue(psh, "dest_share");
    rec->szBkpFolders = bkpconf::DupValue(psh, "bkp_folders");
    rec->szBkpApps = bkpconf::DupValue(psh, "bkp_apps");
    rec->szLastBkpTime = bkpconf::DupValue(psh, "last_bkp_time");
    rec->szLastBkpResult = bkpconf::DupValue(psh, "last_bkp_result");
    rec->szDestDirectory = bkpconf::DupValue(psh, "dest_directory", "LocalBackup");
    rec->szTaskId = bkpconf::DupValue(psh, "task_id", taskId.c_str());
    // Every copied string is checked only after all are made. A null from any of them frees the
    // whole record and is reported as out of memory.
    char *rgsz[] = {rec->szSetName,     rec->szDestId,        rec->szDestShare,     rec->szBkpFolders, rec->szBkpApps,
                    rec->szLastBkpTime, rec->szLastBkpResult, rec->szDestDirectory, rec->szTaskId};
    for (char *sz : rgsz) {
        if (!sz) {
            QORVLocalBkpConfFree(rec);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    return rec;
}
