// Feeds any bytes as an exports file to the reader of the export-entry
// library stand-in, and writes what it read with the system's exports
// writers. Read again, the written file gives the same entries: a rule
// change rewrites every other entry this way, so an entry must survive it.
// Entries whose host or option texts the writers put down as they are,
// and which hold a character the reader takes for syntax, are left out
// of the comparison (the rule writer refuses such hosts).
#include "../tools/standins/exportent/exports_parser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qorv_nfs.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

bool Plain(const std::string &text)
{
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || strchr("()\"#,\\", c)) {
            return false;
        }
    }
    return true;
}

bool Comparable(const exportent::Entry &e)
{
    return Plain(e.host) && e.host[0] != '-' && Plain(e.mountpoint) && Plain(e.fslocdata) && Plain(e.uuid);
}

EXPORTENT Record(exportent::Entry &e)
{
    EXPORTENT r = {};
    r.e_hostname = e.host.data();
    memcpy(r.e_path, e.path.c_str(), e.path.size() + 1);
    r.e_flags = e.flags;
    r.e_anonuid = e.anonuid;
    r.e_anongid = e.anongid;
    r.e_squids = e.squids.empty() ? nullptr : e.squids.data();
    r.e_nsquids = static_cast<int>(e.squids.size());
    r.e_sqgids = e.sqgids.empty() ? nullptr : e.sqgids.data();
    r.e_nsqgids = static_cast<int>(e.sqgids.size());
    r.e_fsid = e.fsid;
    r.e_mountpoint = e.hasMountpoint ? e.mountpoint.data() : nullptr;
    r.e_fslocmethod = e.fslocmethod;
    r.e_fslocdata = e.fslocmethod == FSLOC_NONE ? nullptr : e.fslocdata.data();
    r.e_uuid = e.hasUuid ? e.uuid.data() : nullptr;
    return r;
}

bool Same(const exportent::Entry &a, const exportent::Entry &b)
{
    return a.path == b.path && a.host == b.host && a.flags == b.flags && a.anonuid == b.anonuid &&
           a.anongid == b.anongid && a.squids == b.squids && a.sqgids == b.sqgids &&
           ((a.flags & NFSEXP_FSID) == 0 || a.fsid == b.fsid) && a.hasMountpoint == b.hasMountpoint &&
           a.mountpoint == b.mountpoint && a.fslocmethod == b.fslocmethod &&
           (a.fslocmethod == FSLOC_NONE || a.fslocdata == b.fslocdata) && a.hasUuid == b.hasUuid && a.uuid == b.uuid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<exportent::Entry> entries =
        exportent::ParseExports(std::string(reinterpret_cast<const char *>(data), size));
    std::vector<exportent::Entry> kept;
    for (exportent::Entry &e : entries) {
        Check(!e.path.empty() && e.path.size() < sizeof(EXPORTENT::e_path), "a path that fits the record");
        Check(e.path.find('\0') == std::string::npos && e.host.find('\0') == std::string::npos, "texts without NUL");
        Check(!e.host.empty(), "a host for every entry");
        if (Comparable(e)) {
            kept.push_back(e);
        }
    }
    char *pText = nullptr;
    size_t cbText = 0;
    FILE *fp = open_memstream(&pText, &cbText);
    Check(fp != nullptr, "a memory stream");
    std::string lastPath;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i == 0 || kept[i].path != lastPath) {
            Check(NFSExportPathWrite(fp, kept[i].path.c_str()) == 0, "the path line is written");
            lastPath = kept[i].path;
        }
        EXPORTENT r = Record(kept[i]);
        Check(NFSExportClientWrite(fp, &r) == 0, "the client is written");
    }
    fclose(fp);
    std::vector<exportent::Entry> again = exportent::ParseExports(std::string(pText, cbText));
    free(pText);
    Check(again.size() == kept.size(), "as many entries read back as written");
    for (size_t i = 0; i < kept.size(); ++i) {
        Check(Same(kept[i], again[i]), "each entry read back as written");
    }
    return 0;
}
