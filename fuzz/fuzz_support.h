// What the fuzz targets that build a database from its files and dump it
// again share: reading and writing whole files, the checks that abort on a
// broken property, and the appliance folders and input forms they start from.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "qlib_utf8.h"

inline void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

inline void Write(const char *szPath, const std::string &content)
{
    FILE *fp = fopen(szPath, "w");
    if (fp) {
        fwrite(content.data(), 1, content.size(), fp);
        fclose(fp);
    }
}

inline std::string Read(const char *szPath)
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

// The folders of the appliance's configuration, the private one closed to
// others as on a unit.
inline void LayOutConfigFolders()
{
    mkdir("/usr", 0755);
    mkdir("/usr/qorv", 0755);
    mkdir("/usr/qorv/etc", 0755);
    mkdir("/usr/qorv/etc/private", 0700);
}

// The input split into cParts files at 0x1E; the last takes the rest.
inline std::vector<std::string> SplitFiles(const uint8_t *data, size_t size, size_t cParts)
{
    std::vector<std::string> parts(cParts);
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
    return parts;
}

// The lines of an account file (passwd, group) as this system keeps it: no
// domain or directory names ('\\' or '@'), each name once in any case.
inline std::string LocalUniqueNames(const std::string &text)
{
    std::string kept;
    std::set<std::string> names;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        std::string name = line.substr(0, line.find(':'));
        char szUpper[1024];
        if (name.find_first_of("\\@") == std::string::npos &&
            QLIBCUnicodeUTF8StrUpper(name.c_str(), szUpper, sizeof(szUpper)) >= 0 && names.insert(szUpper).second) {
            kept += line;
        }
        pos = end;
    }
    return kept;
}
