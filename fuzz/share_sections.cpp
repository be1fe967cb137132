// Feeds any bytes as the share configuration to the share database build
// and dumps what was built. The dumped configuration must build and dump
// again to the very same file: the configuration is the lasting form of
// the database, so nothing may drift between a build and a dump, and every
// header the dump writes must be one the build reads back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qorv_group.h"
#include "qorv_share.h"
#include "qorv_user.h"

namespace
{

// Builds the live database from the configuration and dumps it; the
// dumped file, or "" when the configuration did not build.
std::string BuildAndDump(bool *pblBuilt)
{
    *pblBuilt = false;
    if (QORVShareDBRebuild() != 0) {
        return "";
    }
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    Check(pShareDB != nullptr, "a database that was built opens");
    Check(QORVShareDBDump(pShareDB) == 0, "a database that was built dumps");
    Check(QORVShareDBClose(pShareDB) == 0, "the database closes");
    *pblBuilt = true;
    return Read(QORV_SMB_CONF);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    LayOutConfigFolders();
    mkdir("/etc.defaults", 0755);
    Write("/etc/qorvinfo.conf", "codepage=\"enu\"\n");
    Write("/etc.defaults/qorvinfo.conf", "maxdisks=\"2\"\nsupportphoto=\"yes\"\n");
    Write(QORV_PASSWD_FILE, "root:x:0:0:root:/root:/bin/ash\nadmin:x:1024:100::/home:/bin/sh\n"
                            "bob:x:1025:100::/home:/bin/sh\n");
    Write(QORV_SHADOW_FILE, "root:*:1:0:99999:7:::\nadmin:*:1:0:99999:7:::\nbob:*:1:0:99999:7:::\n");
    Write(QORV_USER_CONF_FILE, "admin:0:\nbob:0:\n");
    Write(QORV_SMBPASSWD_FILE, "");
    Write(QORV_APPPRIV_FILE, "");
    Write(QORV_GROUP_FILE, "root:x:0:\nusers:x:100:\nsales:x:65536:bob\n");
    Write(QORV_GROUP_DESC_FILE, "");
    // Built once, as on a running unit: each build below only reads them.
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    Check(pUserDB && pGroupDB, "the account databases open");
    QORVUserDBClose(pUserDB);
    QORVGroupDBClose(pGroupDB);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Write(QORV_SMB_CONF, std::string(reinterpret_cast<const char *>(data), size));
    bool blBuilt = false;
    std::string once = BuildAndDump(&blBuilt);
    if (!blBuilt) {
        return 0;
    }
    std::string twice = BuildAndDump(&blBuilt);
    Check(blBuilt, "a dumped configuration builds");
    Check(once == twice, "a dumped configuration dumps to itself");
    return 0;
}
