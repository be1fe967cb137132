// The export-entry library "/lib/libexportent.so" of the appliance, which
// the system loads to read its exports files: setexportent() opens a file,
// getexportent() hands out its entries one by one (one path and one client
// each), endexportent() closes it. The entry returned stays valid until
// the next call.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exports_parser.h"

namespace
{

struct State {
    std::vector<exportent::Entry> entries;
    size_t next = 0;
    bool open = false;
    exportent::Entry current;
    EXPORTENT record;
};

State g_state;

void Fill(const exportent::Entry &entry)
{
    g_state.current = entry;
    exportent::Entry &e = g_state.current;
    EXPORTENT &r = g_state.record;
    memset(&r, 0, sizeof(r));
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
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void setexportent(const char *szFile, const char *szMode)
{
    g_state.entries.clear();
    g_state.next = 0;
    g_state.open = false;
    if (!szFile || !szMode || szMode[0] != 'r') {
        return;
    }
    std::ifstream in(szFile, std::ios::binary);
    if (!in) {
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    g_state.entries = exportent::ParseExports(text.str());
    g_state.open = true;
}

__attribute__((visibility("default"))) EXPORTENT *getexportent(int, int)
{
    if (!g_state.open || g_state.next >= g_state.entries.size()) {
        return nullptr;
    }
    Fill(g_state.entries[g_state.next++]);
    return &g_state.record;
}

__attribute__((visibility("default"))) void endexportent()
{
    g_state.entries.clear();
    g_state.next = 0;
    g_state.open = false;
}

} // extern "C"
