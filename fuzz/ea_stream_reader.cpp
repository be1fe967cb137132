// Feeds any bytes as a stream file. A file the reader takes must have its
// table and every value inside the file, and must stay readable after an
// attribute is added and another rewritten, with the values as written; a
// file it refuses must be left byte for byte as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qorv_ea.h"

namespace
{

const char kPath[] = "/tmp/fuzz@QorvEAStream";

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

std::string ReadAll(int fd)
{
    struct stat st;
    fstat(fd, &st);
    std::string s(static_cast<size_t>(st.st_size), '\0');
    Check(pread(fd, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size()), "read back");
    return s;
}

std::string Value(PQORVEAS p, int idx)
{
    std::string v(p->pEntries[idx].cbValue, '\0');
    Check(pread(p->fd, v.data(), v.size(), p->pEntries[idx].offValue) == static_cast<ssize_t>(v.size()), "value");
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int fd = open(kPath, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        return 0;
    }
    std::string input(reinterpret_cast<const char *>(data), size);
    Check(write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()), "write input");
    PQORVEAS p = QORVEASOpen(fd, QORV_EAS_WRLOCK);
    if (!p) {
        Check(ReadAll(fd) == input, "refused file changed");
        close(fd);
        return 0;
    }
    for (int i = 0; i < p->hdr.nAttr; ++i) {
        Check(static_cast<uint64_t>(p->pEntries[i].offValue) + p->pEntries[i].cbValue <= size, "value in file");
    }
    std::vector<std::pair<std::string, std::string>> expect;
    for (int i = 0; i < p->hdr.nAttr; ++i) {
        if (QORVEASSearch(p, p->pEntries[i].szName) == i && strlen(p->pEntries[i].szName) < 255) {
            expect.emplace_back(p->pEntries[i].szName, Value(p, i));
        }
    }
    // The input may already hold "fuzz.added": the model applies each write
    // to what the attribute held, as the reader must.
    auto modelWrite = [&expect](const std::string &name, const std::string &bytes, size_t off) {
        auto it = std::find_if(expect.begin(), expect.end(), [&name](const auto &e) { return e.first == name; });
        if (it == expect.end()) {
            it = expect.insert(expect.end(), {name, std::string()});
        }
        if (it->second.size() < off + bytes.size()) {
            it->second.resize(off + bytes.size(), '\0');
        }
        it->second.replace(off, bytes.size(), bytes);
    };
    bool wrote = QORVEASWrite(p, "fuzz.added", "new", 3, 2, QORV_EAS_REPLACE) == 3;
    if (wrote) {
        bool hadAttr = !expect.empty();
        std::string first = hadAttr ? expect[0].first : std::string();
        modelWrite("fuzz.added", "new", 2);
        if (hadAttr) {
            wrote = QORVEASWrite(p, first.c_str(), "Z", 1, 0, QORV_EAS_REPLACE) == 1;
            if (wrote) {
                modelWrite(first, "Z", 0);
            }
        }
    }
    QORVEASClose(p);
    if (wrote) {
        p = QORVEASOpen(fd, QORV_EAS_RDLOCK);
        Check(p != nullptr, "written file reopens");
        for (const auto &[name, value] : expect) {
            int idx = QORVEASSearch(p, name.c_str());
            Check(idx >= 0 && Value(p, idx) == value, "kept value");
        }
        QORVEASClose(p);
    }
    close(fd);
    return 0;
}
