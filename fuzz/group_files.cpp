// Feeds any bytes as "/etc/group" and "/etc/group_desc" (split at 0x1E) to
// the group database build. What builds must dump, and the dumped files
// must build and dump again to the very same files: the group files are
// the lasting form of the database, so nothing may drift between a build
// and a dump. The user database behind the member lists is a small fixed
// one.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qorv_group.h"
#include "qorv_user.h"

namespace
{

// Builds the database from the files and dumps it. False when the files do
// not build.
bool BuildAndDump()
{
    if (QORVGroupDBRebuild() != 0) {
        return false;
    }
    PQORVGROUPDB pGroupDB = QORVGroupDBOpen();
    if (!pGroupDB) {
        return false;
    }
    Check(QORVGroupDBDump(pGroupDB) == 0, "a database that builds dumps");
    Check(QORVGroupDBClose(pGroupDB) == 0, "the database closes");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    LayOutConfigFolders();
    Write("/usr/qorv/etc/smb.conf", "[global]\n\tsecurity = user\n\tworkgroup = WORKGROUP\n");
    Write("/etc/passwd", "root:x:0:0::/:/bin/sh\nadmin:x:1024:100::/:/bin/sh\nalice:x:1026:100::/:/bin/sh\n"
                         "\xc5\xbf"
                         "1:x:1027:100::/:/bin/sh\n");
    Write("/etc/shadow", "");
    Write("/etc/qorvuser.conf", "#$_@UID__INDEX@_$1027$\n");
    Write("/usr/qorv/etc/private/smbpasswd", "");
    Write("/etc/qorvappprivilege.conf", "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = SplitFiles(data, size, 2);
    // The group file as this system keeps it: no domain or directory groups
    // ('\\' or '@'), each name once in any case. The description file may
    // hold anything.
    std::string group = LocalUniqueNames(parts[0]);
    Write("/etc/group", group);
    Write("/etc/group_desc", parts[1]);
    if (!BuildAndDump()) {
        return 0;
    }
    std::string firstGroup = Read("/etc/group");
    std::string firstDesc = Read("/etc/group_desc");
    Check(BuildAndDump(), "dumped files build");
    std::string secondGroup = Read("/etc/group");
    std::string secondDesc = Read("/etc/group_desc");
    if (secondGroup != firstGroup || secondDesc != firstDesc) {
        fprintf(stderr, "after the first dump:\n%s---\n%s\nafter the second:\n%s---\n%s\n", firstGroup.c_str(),
                firstDesc.c_str(), secondGroup.c_str(), secondDesc.c_str());
    }
    Check(secondGroup == firstGroup, "a second build and dump give the same group file");
    Check(secondDesc == firstDesc, "a second build and dump give the same description file");
    return 0;
}
