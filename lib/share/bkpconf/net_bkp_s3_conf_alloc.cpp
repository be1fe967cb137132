// Builds one S3 set from its section's pairs, with the defaults of absent keys.
#include <cstdlib>
#include <cstring>
#include <string>

#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"

QORVNETBKPS3CONF *QORVNetBkpS3ConfAlloc(const char *szName, PQLIBSZHASH psh)
{
    // A null or empty name or a null hash sets ERR_BAD_PARAMETER; a failed host id lookup returns
    // null after its own log line.
    if (!szName || !*szName || !psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::string hostId;
    if (!bkpconf::HostId(hostId)) {
        return nullptr;
    }
    // Zeroed so that the free on the failure path skips strings not yet set.
    auto *rec = static_cast<QORVNETBKPS3CONF *>(calloc(1, sizeof(QORVNETBKPS3CONF)));
    if (!rec) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Absent keys give status -1, the metadata and EA flags and maxConfVersion 1, the other flags
    // 0.
    rec->iLastBkpStatus = bkpconf::IntValue(psh, "last_bkp_status", -1);
    rec->blSsh = bkpconf::IntValue(psh, "ssh", 0);
    rec->blIncrBkp = bkpconf::IntValue(psh, "incrbkp", 0);
    rec->blMetadataBkp = bkpconf::IntValue(psh, "metadatabkp", 1);
    rec->blQorvEaBkp = bkpconf::IntValue(psh, "qorveabkp", 1);
    rec->blRRS = bkpconf::IntValue(psh, "RRS", 0);
    rec->nMaxConfVersion = bkpconf::IntValue(psh, "maxConfVersion", 1);

    // Task id and destination folder default to the host id, the task id with "_0" appended and
    // cut to 80 characters.
    std::string taskId = (hostId + "_0").substr(0, 80);
    rec->szSetName = strdup(szName);
    rec->szAccessKey = bkpconf::DupValue(psh, "accesskey");
    rec->szSecretKey = bkpconf::DupValue(psh, "secretkey");
    rec->szLastBkpTime = bkpconf::DupValue(psh, "last_bkp_time");
    rec->szBucketName = bkpconf::DupValue(psh, "bucket_name");
    rec->szBkpFolders = bkpconf::DupValue(psh, "bkp_folders");
    rec->szBkpApps = bkpconf::DupValue(psh, "bkp_apps");
    rec->szDestDirectory = bkpconf::DupValue(psh, "dest_directory", hostId.c_str());
    rec->szTaskId = bkpconf::DupValue(psh, "task_id", taskId.c_str());
    // All nine copies are checked together after they are made; any null frees the record and
    // reports ERR_OUT_OF_MEMORY.
    char *rgsz[] = {rec->szSetName,    rec->szAccessKey, rec->szSecretKey,     rec->szLastBkpTime, rec->szBucketName,
                    rec->szBkpFolders, rec->szBkpApps,   rec->szDestDirectory, rec->szTaskId};
    for (char *sz : rgsz) {
        if (!sz) {
            QORVNetBkpS3ConfFree(rec);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    return rec;
}
