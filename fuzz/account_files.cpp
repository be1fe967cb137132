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
#include <set>
#include <string>
#include <vector>

#include "qlib_utf8.h"
#include "qorv_user.h"

namespace
{

const char *const kFiles[] = {QORV_PASSWD_FILE, QORV_SHADOW_FILE, QORV_USER_CONF_FILE, QORV_SMBPASSWD_FILE,
                              QORV_APPPRIV_FILE};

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
    mkdir("/usr", 0755);
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/etc", 0755);
    mkdir("/usr/qorv/etc/private", 0700);
    Write("/usr/qorv/etc/smb.conf", "[global]\n\tsecurity = user\n\tworkgroup = WORKGROUP\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts(5);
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
    // The passwd file as this system keeps it: no domain or directory
    // accounts ('\\' or '@'), each name once in any case. Other files may
    // hold anything.
    std::string passwd;
    std::set<std::string> names;
    for (size_t pos = 0; pos < parts[0].size();) {
        size_t end = parts[0].find('\n', pos);
        end = end == std::string::npos ? parts[0].size() : end + 1;
        std::string line = parts[0].substr(pos, end - pos);
        std::string name = line.substr(0, line.find(':'));
        char szUpper[1024];
        if (name.find_first_of("\\@") == std::string::npos &&
            QLIBCUnicodeUTF8StrUpper(name.c_str(), szUpper, sizeof(szUpper)) >= 0 && names.insert(szUpper).second) {
            passwd += line;
        }
        pos = end;
    }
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
