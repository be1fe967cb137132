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
#include <set>
#include <string>
#include <vector>

#include "qlib_utf8.h"
#include "qorv_group.h"
#include "qorv_user.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

void Write(const char *szPath, const std::string &content)
{
    FILE *fp = fopen(szPath, "w");
    if (fp) {
        fwrite(content.data(), 1, content.size(), fp);
        fclose(fp);
    }
}

std::string Read(const char *szPath)
{
    std::string content;
    FILE *fp = fopen(szPath, "r");
    if (fp) {
        char buf[4096];
        size_t cb;
        while ((cb = fread(buf, 1, sizeof(buf), fp)) > 0) {
            content.append(buf, cb);
        }
        fclose(fp);
    }
    return content;
}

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
    mkdir("/usr", 0755);
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/etc", 0755);
    mkdir("/usr/qorv/etc/private", 0700);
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
    std::vector<std::string> parts(2);
    size_t iPart = 0;
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == '\x1e' && iPart + 1 < parts.size()) {
            ++iPart;
        } else {
            // A NUL ends a line for the readers of the files; keep the files text.
            parts[iPart] += c == '\0' ? ' ' : c;
        }
    }
    // The group file as this system keeps it: no domain or directory groups
    // ('\\' or '@'), each name once in any case. The description file may
    // hold anything.
    std::string group;
    std::set<std::string> names;
    for (size_t pos = 0; pos < parts[0].size();) {
        size_t end = parts[0].find('\n', pos);
        end = end == std::string::npos ? parts[0].size() : end + 1;
        std::string line = parts[0].substr(pos, end - pos);
        std::string name = line.substr(0, line.find(':'));
        char szUpper[1024];
        if (name.find_first_of("\\@") == std::string::npos &&
            QLIBCUnicodeUTF8StrUpper(name.c_str(), szUpper, sizeof(szUpper)) >= 0 && names.insert(szUpper).second) {
            group += line;
        }
        pos = end;
    }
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
