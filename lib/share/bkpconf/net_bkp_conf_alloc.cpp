// Builds one network set from its section's pairs, with the defaults of
// absent keys and the plain server password recovered from its stored form.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_bkpconf_int.h"

// The stored form is Base64 of the scrambled password; text that is no
// Base64 is taken as scrambled bytes itself. The buffers keep room for a
// terminator whatever the decoding gives.
static char *PlainPassword(const char *szStored)
{
    // A missing stored password yields a heap copy of "", so szPlainPass is null only when memory
    // runs out.
    if (!szStored) {
        return strdup("");
    }
    int cbStored = static_cast<int>(strlen(szStored));
    std::vector<char> decoded(static_cast<size_t>(cbStored) + 1, 0);
    int cbDecoded = cbStored;
    const char *pScrambled = szStored;
    int cbScrambled = cbStored;
    // Only a return of 1 counts as decoded; any other answer leaves the stored text itself as the
    // scrambled input, and cbDecoded is not used.
    if (QORVEncodingBase64Decode(szStored, cbStored, decoded.data(), &cbDecoded) == 1) {
        pScrambled = decoded.data();
        cbScrambled = cbDecoded;
    }
    std::vector<char> plain(static_cast<size_t>(cbStored) + 1, 0);
    int cbPlain = cbStored;
    // Empty input skips the decrypt, so the zero-filled buffer gives "": a stored "" has cbStored
    // 0, a one-byte buffer, and strdup copies nothing.
    if (cbScrambled > 0) {
        QORVBufDecrypt(pScrambled, cbScrambled, plain.data(), &cbPlain);
    }
    // Index cbStored is the buffer's last byte, so the result ends there even when the decrypt
    // fills every byte before it.
    plain[static_cast<size_t>(cbStored)] = '\0';
    return strdup(plain.data());
}

QORVNETBKPCONF *QORVNetBkpConfAlloc(const char *szName, PQLIBSZHASH psh)
{
    if (!szName || !*szName || !psh) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return nullptr;
    }
    std::string hostId;
    if (!bkpconf::HostId(hostId)) {
        return nullptr;
    }
    // calloc leaves every string pointer null, so the free on the failure path below releases only
    // the strings already set.
    auto *rec = static_cast<QORVNETBKPCONF *>(calloc(1, sizeof(QORVNETBKPCONF)));
    if (!rec) {
        QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Absent keys take these defaults: status -1, the metadata and EA flags, the server type and
    // maxConfVersion 1, the other flags 0.
    rec->iLastBkpStatus = bkpconf::IntValue(psh, "last_bkp_status", -1);
    rec->blSsh = bkpconf::IntValue(psh, "ssh", 0);
    // The writer stores the flag as "data_compression"; older files have "compression".
    rec->blCompression = QLIBCSzHashGetValue(psh, "data_compression") ? bkpconf::IntValue(psh, "data_compression", 0)
                                                                      : bkpconf::IntValue(psh, "compression", 0);
    rec->blBlockBkp = bkpconf::IntValue(psh, "blockbkp", 0);
    rec->blIncrBkp = bkpconf::IntValue(psh, "incrbkp", 0);
    rec->blMetadataBkp = bkpconf::IntValue(psh, "metadatabkp", 1);
    rec->blQorvEaBkp = bkpconf::IntValue(psh, "qorveabkp", 1);
    rec->iServerType = bkpconf::IntValue(psh, "server_type", 1);
    const char *szVersion = QLIBCSzHashGetValue(psh, "data_version");
    // Only the exact word "kxm_3_1" gives version 2; an absent or any other word gives 1.
    rec->iDataVersion = szVersion && strcmp(szVersion, "kxm_3_1") == 0 ? 2 : 1;
    rec->nMaxConfVersion = bkpconf::IntValue(psh, "maxConfVersion", 1);
    const char *szLimit = QLIBCSzHashGetValue(psh, "bandwidthlimit");
    rec->nBandwidthLimit = bkpconf::IntValue(psh, "bandwidthlimit", 0);
    // The flag follows the text and the limit follows strtol: "00" sets the flag with a limit of
    // 0, and "abc" does the same.
    rec->blBandwidthLimit = szLimit && *szLimit && strcmp(szLimit, "0") != 0 ? 1 : 0;

    // The default task id is the host id with "_0" appended, cut to 80 characters.
    std::string taskId = (hostId + "_0").substr(0, 80);
    rec->szSetName = strdup(szName);
    rec->szBkpServer = bkpconf::DupValue(psh, "bkp_server");
    rec->szBkpIP = bkpconf::DupValue(psh, "bkp_ip");
    rec->szBkpAuthUser = bkpconf::DupValue(psh, "bkp_auth_user");
    rec->szServerPass = bkpconf::DupValue(psh, "server_pass");
    rec->szLastBkpTime = bkpconf::DupValue(psh, "last_bkp_time");
    rec->szBkpModule = bkpconf::DupValue(psh, "bkp_module");
    rec->szServerPass2 = bkpconf::DupValue(psh, "server_pass2");
    rec->szBkpFolders = bkpconf::DupValue(psh, "bkp_folders");
    rec->szBkpApps = bkpconf::DupValue(psh, "bkp_apps");
    rec->szPlainPass = PlainPassword(QLIBCSzHashGetValue(psh, "server_pass2"));
    rec->szLastBkpUser = bkpconf::DupValue(psh, "last_bkp_user");
    rec->szDestDirectory = bkpconf::DupValue(psh, "dest_directory", hostId.c_str());
    rec->szTaskId = bkpconf::DupValue(psh, "task_id", taskId.c_str());
    // Every copy is checked only after all are made, so one failed strdup frees the whole record
    // and reports ERR_OUT_OF_MEMORY.
    char *rgsz[] = {rec->szSetName,     rec->szBkpServer,   rec->szBkpIP,         rec->szBkpAuthUser, rec->szServerPass,
                    rec->szLastBkpTime, rec->szBkpModule,   rec->szServerPass2,   rec->szBkpFolders,  rec->szBkpApps,
                    rec->szPlainPass,   rec->szLastBkpUser, rec->szDestDirectory, rec->szTaskId};
    for (char *sz : rgsz) {
        if (!sz) {
            QORVNetBkpConfFree(rec);
            QLIB_ERR_SET(ERR_OUT_OF_MEMORY);
            return nullptr;
        }
    }
    return rec;
}
