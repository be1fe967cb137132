// Feeds any bytes as the five account files (split at 0x1E: passwd, shadow,
// misc file, Samba password file, privilege file) to the user database
// build. What builds must dump, and the dumped files must build and dump
// again to the very same files: the account files are the lasting form of
// the database, so nothing may drift between a build and a dump.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qorv_user.h"

namespace
{

const char *const kFiles[] = {QORV_PASSWD_FILE, QORV_SHADOW_FILE, QORV_USER_CONF_FILE, QORV_SMBPASSWD_FILE,
                              QORV_APPPRIV_FILE};

// Builds the database from the files and dumps it. False when the files do
// not build.
bool BuildAndDump()
{
    if (QORVUserDBRebuild() != 0) {
        return false;
    }
    PQORVUSERDB pUserDB = QORVUserDBOpen();
    if (!pUserDB) {
        return false;
    }
    Check(QORVUserDBDump(pUserDB) == 0, "a database that builds dumps");
    Check(QORVUserDBClose(pUserDB) == 0, "the database closes");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    LayOutConfigFolders();
    Write("/usr/qorv/etc/smb.conf", "[global]\n\tsecurity = user\n\tworkgroup = WORKGROUP\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = SplitFiles(data, size, 5);
    // The passwd file as this system keeps it: no domain or directory
    // accounts ('\\' or '@'), each name once in any case. Other files may
    // hold anything.
    std::string passwd = LocalUniqueNames(parts[0]);
    parts[0] = passwd;
    for (size_t i = 0; i < parts.size(); ++i) {
        Write(kFiles[i], parts[i]);
    }
    if (!BuildAndDump()) {
        return 0;
    }
    std::vector<std::string> first;
    for (const char *szFile : kFiles) {
        first.push_back(Read(szFile));
    }
    Check(BuildAndDump(), "dumped files build");
    for (size_t i = 0; i < first.size(); ++i) {
        std::string second = Read(kFiles[i]);
        if (second != first[i]) {
            fprintf(stderr, "%s after the first dump:\n%s\nafter the second:\n%s\n", kFiles[i], first[i].c_str(),
                    second.c_str());
        }
        Check(second == first[i], "a second build and dump give the same files");
    }
    return 0;
}
