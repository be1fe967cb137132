// Stand-in for the appliance's LVM tools ("/sbin/lvm", vgs, pvs, lvs,
// lvremove, vgremove, pvremove) and "/sbin/dmsetup", which this machine
// cannot run without a device mapper. It answers as the tool it is
// installed as, from the state in "/run/qorvemu/lvm/state":
//   vg <name> <uuid> <size> <free> <extent size>
//   pv <pv name> <group name, or - for none>
//   lv <group> <name> <uuid> <size> <pv name> <origin, or ->
// The listings print the fields "-o" asks for in the real tools' forms
// ("--noheading", "--separator", "--unit b", "--nosuffix"; a listing of
// logical-volume fields prints one line per volume, pvs one line per
// segment, with an empty volume for free extents); the removals change the
// state and the stand-in device entries ("/dev/<group>/<volume>",
// "/dev/mapper/<group>-<volume>") as the real tools do. Without a state
// file there is no LVM at all.
//
// Every call is recorded, as the fixture's fake tools record theirs, in
// "/run/fake/calls_sbin_<tool>". dmsetup makes, reloads (the table taking
// effect at resume) and removes "/dev/mapper/<name>" stand-ins of the size
// of the one-line table it reads on its standard input. A line
// "<tool> <argument|*> <exit code>" in "/run/qorvemu/lvm/faults" makes a
// call of that tool with that argument fail with that code, changing
// nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Read by Load and replaced only through Save, so the removals are the only calls that change it;
// a missing file means no LVM at all, checked with HasState.
const char *const kStateFile = "/run/qorvemu/lvm/state";
// Read afresh on every call by Fault as whitespace-separated triples "<tool> <argument|*> <exit
// code>"; reading stops at the first triple that does not parse.
const char *const kFaultFile = "/run/qorvemu/lvm/faults";

// Sizes are in bytes, as Size prints them; free is printed as vg_free and also decides whether pvs
// shows a free-extents line.
struct Vg {
    std::string name, uuid;
    unsigned long long size = 0, free = 0, extent = 0;
};
struct Pv {
    std::string name, vg; // vg empty: no group
};
// Each volume lies on exactly one physical volume, named in pv; pvs pairs the two by both pv name
// and group name.
struct Lv {
    std::string vg, name, uuid;
    unsigned long long size = 0;
    std::string pv, origin;
};
// Vectors keep the file's order, which is the order every listing prints in; Save writes all
// groups, then all physical volumes, then all logical volumes.
struct State {
    std::vector<Vg> vgs;
    std::vector<Pv> pvs;
    std::vector<Lv> lvs;
};

// A message on standard error, as the real tools give theirs.
__attribute__((format(printf, 1, 2))) void Say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    (void)vfprintf(stderr, fmt, ap);
    va_end(ap);
}

// A missing or unreadable file gives an empty state because the stream simply yields no lines.
// Lines of any other kind are skipped, and a line short of fields keeps the defaults for the
// missing ones.
State Load()
{
    State state;
    std::ifstream in(kStateFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "vg") {
            Vg vg;
            words >> vg.name >> vg.uuid >> vg.size >> vg.free >> vg.extent;
            state.vgs.push_back(vg);
        } else if (kind == "pv") {
            Pv pv;
            words >> pv.name >> pv.vg;
            // "-" in the file stands for no group; cleared here so that code elsewhere tests for
            // the empty string, and Save turns it back into "-".
            if (pv.vg == "-") {
                pv.vg.clear();
            }
            state.pvs.push_back(pv);
        } else if (kind == "lv") {
            Lv lv;
            words >> lv.vg >> lv.name >> lv.uuid >> lv.size >> lv.pv >> lv.origin;
            if (lv.origin == "-") {
                lv.origin.clear();
            }
            state.lvs.push_back(lv);
        }
    }
    return state;
}

// Writes the state whole beside the old one and renames it over it; false
// when it could not, leaving the old state as it was.
bool Save(const State &state)
{
    // Writing to a side file and renaming it over the state means a later call reads either the
    // old state or the new one whole, never a part.
    std::string tmp = std::string(kStateFile) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const Vg &vg : state.vgs) {
            out << "vg " << vg.name << ' ' << vg.uuid << ' ' << vg.size << ' ' << vg.free << ' ' << vg.extent << '\n';
        }
        for (const Pv &pv : state.pvs) {
            out << "pv " << pv.name << ' ' << (pv.vg.empty() ? "-" : pv.vg) << '\n';
        }
        for (const Lv &lv : state.lvs) {
            out << "lv " << lv.vg << ' ' << lv.name << ' ' << lv.uuid << ' ' << lv.size << ' ' << lv.pv << ' '
                << (lv.origin.empty() ? "-" : lv.origin) << '\n';
        }
        // Closed before the check so that an error while flushing the last buffer is caught too,
        // not only earlier write errors.
        out.close();
        if (!out) {
            Say("  Failed to write the LVM state %s\n", tmp.c_str());
            return false;
        }
    }
    if (rename(tmp.c_str(), kStateFile) != 0) {
        Say("  Failed to replace the LVM state %s: %s\n", kStateFile, strerror(errno));
        (void)unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool HasState()
{
    // Only existence counts: an empty state file still means LVM is present, with no groups.
    return access(kStateFile, F_OK) == 0;
}

// Doubles every hyphen, as device-mapper names do, so that a single hyphen can separate group from
// volume: group "my-vg" and volume "data" give "my--vg-data".
std::string Escape(const std::string &name)
{
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '-') {
            out += '-';
        }
    }
    return out;
}

std::string MapperName(const std::string &vg, const std::string &lv)
{
    return Escape(vg) + "-" + Escape(lv);
}

// Called before the fault check in main, so calls that an armed fault fails are recorded as well.
void Record(const std::string &tool, int argc, char **argv)
{
    mkdir("/run/fake", 0755);
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += argv[i];
        // Each argument ends with 0x1F, so arguments holding spaces stay apart; argv[0] is left
        // out because the tool name is already in the file name.
        line += '\037';
    }
    line += '\n';
    // Best effort, as the other stand-ins record: a call missing from the
    // record fails the test that looks for it.
    FILE *fp = fopen(("/run/fake/calls_sbin_" + tool).c_str(), "a");
    if (fp) {
        (void)fputs(line.c_str(), fp);
        (void)fclose(fp);
    }
}

// The exit code an armed fault gives this call, or -1.
int Fault(const std::string &tool, const std::vector<std::string> &args)
{
    std::ifstream in(kFaultFile);
    std::string name, arg;
    int code;
    // The first matching line wins. The argument must equal a whole argument of the call, and "*"
    // matches any call of that tool. A code of 0 also counts as armed, so that call returns 0 with
    // nothing done.
    while (in >> name >> arg >> code) {
        if (name == tool && (arg == "*" || std::find(args.begin(), args.end(), arg) != args.end())) {
            return code;
        }
    }
    return -1;
}

// Filled by Parse from all arguments after the tool name; each tool reads only the members it
// needs.
struct Options {
    bool noheading = false;
    bool nosuffix = false;
    bool bytes = false;
    bool separatorSet = false;
    std::string separator;
    std::vector<std::string> fields;
    // Counts force flags: each "-f" or "--force" adds one and "-ff" adds two, so "-f -f" equals
    // "-ff"; pvremove needs two, vgremove one.
    int force = 0;
    std::vector<std::string> positional;
};

Options Parse(const std::vector<std::string> &args)
{
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Takes the option's value by advancing the loop index past it; an option given last with
        // no value gets the empty string.
        auto next = [&]() { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--noheading" || a == "--noheadings") {
            o.noheading = true;
        } else if (a == "--nosuffix") {
            o.nosuffix = true;
        } else if (a == "--separator") {
            o.separatorSet = true;
            o.separator = next();
        } else if (a == "--unit" || a == "--units") {
            // Only "b" selects bytes; any other unit, including a later one overriding "b", falls
            // back to gigabytes.
            o.bytes = next() == "b";
        } else if (a == "-o" || a == "--options") {
            std::string list = next();
            std::stringstream fields(list);
            std::string field;
            // "-o vg_name,vg_size" gives two fields; repeated "-o" options append, and the order
            // is the column order.
            while (std::getline(fields, field, ',')) {
                o.fields.push_back(field);
            }
        } else if (a == "-f" || a == "--force") {
            ++o.force;
        } else if (a == "-ff") {
            o.force += 2;
        } else if (!a.empty() && a[0] == '-') {
            // -y and the like: no question is ever asked here.
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

// With bytes, 1073741824 gives "1073741824B", or "1073741824" with --nosuffix; otherwise it gives
// "1.00g", and --nosuffix does not drop that "g".
std::string Size(unsigned long long bytes, const Options &o)
{
    if (o.bytes) {
        return std::to_string(bytes) + (o.nosuffix ? "" : "B");
    }
    // At most 2^64 bytes: eleven digits of gigabytes, never cut.
    char buf[64];
    (void)snprintf(buf, sizeof(buf), "%.2fg", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    return buf;
}

// One output line. Unset pointers print their fields empty, so the same row type serves vgs, pvs
// and lvs. pvCount is counted once per row by the caller, not per field.
struct Row {
    const Vg *vg = nullptr;
    const Pv *pv = nullptr;
    const Lv *lv = nullptr;
    int pvCount = 0;
};

// False only for a field name it does not know; a known field whose object is absent from the row
// still succeeds with an empty value.
bool Value(const std::string &field, const Row &r, const Options &o, std::string &out)
{
    if (field == "vg_name") {
        out = r.vg ? r.vg->name : "";
    } else if (field == "vg_uuid") {
        out = r.vg ? r.vg->uuid : "";
    } else if (field == "vg_size") {
        out = r.vg ? Size(r.vg->size, o) : "";
    } else if (field == "vg_free") {
        out = r.vg ? Size(r.vg->free, o) : "";
    } else if (field == "vg_extent_size") {
        out = r.vg ? Size(r.vg->extent, o) : "";
    } else if (field == "pv_count") {
        // A row without a group prints 0, as pvs does for a physical volume in no group.
        out = std::to_string(r.vg ? r.pvCount : 0);
    } else if (field == "pv_name") {
        out = r.pv ? r.pv->name : "";
    } else if (field == "lv_name") {
        out = r.lv ? r.lv->name : "";
    } else if (field == "lv_uuid") {
        out = r.lv ? r.lv->uuid : "";
    } else if (field == "lv_size") {
        out = r.lv ? Size(r.lv->size, o) : "";
    } else if (field == "origin") {
        out = r.lv ? r.lv->origin : "";
    } else {
        return false;
    }
    return true;
}

// Returns 3 without printing anything when no fields are given; every listing tool requires -o.
int PrintRows(const std::vector<Row> &rows, const Options &o)
{
    if (o.fields.empty()) {
        Say("stand-in: give the fields with -o\n");
        return 3;
    }
    std::string sep = o.separatorSet ? o.separator : " ";
    if (!o.noheading) {
        // The heading starts with two spaces and joins fields with the separator: fields
        // vg_name,vg_size with separator ":" give "  vg_name:vg_size".
        std::string head = " ";
        for (size_t i = 0; i < o.fields.size(); ++i) {
            head += (i ? sep : std::string(" ")) + o.fields[i];
        }
        printf("%s\n", head.c_str());
    }
    for (const Row &r : rows) {
        std::string line = "  ";
        for (size_t i = 0; i < o.fields.size(); ++i) {
            std::string value;
            // Fields are checked only while rows are printed, so an unknown field is reported
            // after the heading and earlier rows are out. With no rows at all it still ends with
            // 0.
            if (!Value(o.fields[i], r, o, value)) {
                Say("  Unrecognised field: %s\n", o.fields[i].c_str());
                return 3;
            }
            line += (i ? sep : std::string()) + value;
        }
        printf("%s\n", line.c_str());
    }
    return 0;
}

// Accepts "vg0" or "/dev/vg0". The pointer points into the state's vector and stays valid only
// until that vector changes.
const Vg *FindVg(const State &s, std::string name)
{
    if (name.compare(0, 5, "/dev/") == 0) {
        name = name.substr(5);
    }
    for (const Vg &vg : s.vgs) {
        if (vg.name == name) {
            return &vg;
        }
    }
    return nullptr;
}

int PvCount(const State &s, const std::string &vg)
{
    return static_cast<int>(std::count_if(s.pvs.begin(), s.pvs.end(), [&](const Pv &pv) { return pv.vg == vg; }));
}

// Any field starting with "lv_", or "origin", switches vgs and pvs to one line per logical volume.
bool LvFields(const Options &o)
{
    for (const std::string &f : o.fields) {
        if (f.compare(0, 3, "lv_") == 0 || f == "origin") {
            return true;
        }
    }
    return false;
}

// Unknown names are reported and give 5, but the groups that were found are still listed; a
// listing error from PrintRows takes precedence over that code.
int Vgs(const State &s, const Options &o)
{
    int ret = 0;
    std::vector<const Vg *> groups;
    for (const std::string &name : o.positional) {
        const Vg *vg = FindVg(s, name);
        if (!vg) {
            Say("  Volume group \"%s\" not found\n", name.c_str());
            ret = 5;
        } else {
            groups.push_back(vg);
        }
    }
    // Only an empty argument list lists every group; if every named group is unknown, the listing
    // is empty.
    if (o.positional.empty()) {
        for (const Vg &vg : s.vgs) {
            groups.push_back(&vg);
        }
    }
    // Consulted only without logical-volume fields; those take precedence when both are asked for.
    bool perPv = std::find(o.fields.begin(), o.fields.end(), "pv_name") != o.fields.end();
    std::vector<Row> rows;
    for (const Vg *vg : groups) {
        Row base;
        base.vg = vg;
        base.pvCount = PvCount(s, vg->name);
        if (LvFields(o)) {
            bool any = false;
            for (const Lv &lv : s.lvs) {
                if (lv.vg == vg->name) {
                    Row r = base;
                    r.lv = &lv;
                    rows.push_back(r);
                    any = true;
                }
            }
            // A group without volumes still gets one line, its volume fields empty.
            if (!any) {
                rows.push_back(base);
            }
        } else if (perPv) {
            // A group with no physical volumes prints no line here.
            for (const Pv &pv : s.pvs) {
                if (pv.vg == vg->name) {
                    Row r = base;
                    r.pv = &pv;
                    rows.push_back(r);
                }
            }
        } else {
            rows.push_back(base);
        }
    }
    int printed = PrintRows(rows, o);
    return printed ? printed : ret;
}

// Lists in state order, not argument order; named physical volumes that are missing are reported
// after the walk and give 5.
int Pvs(const State &s, const Options &o)
{
    int ret = 0;
    std::vector<Row> rows;
    for (const Pv &pv : s.pvs) {
        if (!o.positional.empty() &&
            std::find(o.positional.begin(), o.positional.end(), pv.name) == o.positional.end()) {
            continue;
        }
        Row base;
        base.pv = &pv;
        base.vg = pv.vg.empty() ? nullptr : FindVg(s, pv.vg);
        base.pvCount = pv.vg.empty() ? 0 : PvCount(s, pv.vg);
        if (!LvFields(o)) {
            rows.push_back(base);
            continue;
        }
        // One line per segment: the volumes on it, then its free extents.
        bool any = false;
        for (const Lv &lv : s.lvs) {
            if (lv.pv == pv.name && lv.vg == pv.vg) {
                Row r = base;
                r.lv = &lv;
                rows.push_back(r);
                any = true;
            }
        }
        // With two volumes on the physical volume, a group with free 0 gives two lines, and free
        // 4194304 gives three, the last with empty volume fields. A physical volume without
        // volumes always gets its line.
        if (!any || (base.vg && base.vg->free > 0)) {
            rows.push_back(base);
        }
    }
    for (const std::string &name : o.positional) {
        if (std::none_of(s.pvs.begin(), s.pvs.end(), [&](const Pv &pv) { return pv.name == name; })) {
            Say("  Failed to find physical volume \"%s\".\n", name.c_str());
            ret = 5;
        }
    }
    int printed = PrintRows(rows, o);
    return printed ? printed : ret;
}

// The volumes an argument names: "vg/lv", "/dev/vg/lv", or a whole group.
std::vector<size_t> LvsNamed(const State &s, const std::string &arg)
{
    // "/dev/vg0/data" becomes group "vg0" and volume "data"; "vg0" alone has no slash and matches
    // every volume of that group. Indices come back in state order.
    std::string text = arg.compare(0, 5, "/dev/") == 0 ? arg.substr(5) : arg;
    size_t slash = text.find('/');
    std::string vg = text.substr(0, slash);
    std::string name = slash == std::string::npos ? "" : text.substr(slash + 1);
    std::vector<size_t> found;
    for (size_t i = 0; i < s.lvs.size(); ++i) {
        if (s.lvs[i].vg == vg && (slash == std::string::npos || s.lvs[i].name == name)) {
            found.push_back(i);
        }
    }
    return found;
}

// Rows follow the argument order, and a volume named twice is listed twice; with no arguments
// every volume is listed.
int Lvs(const State &s, const Options &o)
{
    int ret = 0;
    std::vector<Row> rows;
    // The group and its count are looked up per volume, so a volume whose group is absent from the
    // state prints empty group fields.
    auto add = [&](size_t i) {
        Row r;
        r.lv = &s.lvs[i];
        r.vg = FindVg(s, s.lvs[i].vg);
        r.pvCount = PvCount(s, s.lvs[i].vg);
        rows.push_back(r);
    };
    if (o.positional.empty()) {
        for (size_t i = 0; i < s.lvs.size(); ++i) {
            add(i);
        }
    }
    for (const std::string &arg : o.positional) {
        std::vector<size_t> found = LvsNamed(s, arg);
        if (found.empty()) {
            Say("  Failed to find logical volume \"%s\"\n", arg.c_str());
            ret = 5;
        }
        for (size_t i : found) {
            add(i);
        }
    }
    int printed = PrintRows(rows, o);
    return printed ? printed : ret;
}

// Failures are ignored: an entry that does not exist is simply left alone.
void RemoveLvEntries(const Lv &lv)
{
    unlink(("/dev/" + lv.vg + "/" + lv.name).c_str());
    unlink(("/dev/mapper/" + MapperName(lv.vg, lv.name)).c_str());
}

// Refuses an empty argument list with 3 and changes nothing; otherwise the state is saved even if
// no argument matched.
int LvRemove(State &s, const Options &o)
{
    if (o.positional.empty()) {
        Say("  Please enter one or more logical volume paths\n");
        return 3;
    }
    int ret = 0;
    for (const std::string &arg : o.positional) {
        std::vector<size_t> found = LvsNamed(s, arg);
        if (found.empty()) {
            Say("  Failed to find logical volume \"%s\"\n", arg.c_str());
            ret = 5;
            continue;
        }
        // Erasing from the highest index down keeps the lower indices still pending valid: found
        // {1, 3} erases 3 first, then 1.
        std::sort(found.rbegin(), found.rend());
        for (size_t i : found) {
            printf("  Logical volume \"%s\" successfully removed\n", s.lvs[i].name.c_str());
            RemoveLvEntries(s.lvs[i]);
            s.lvs.erase(s.lvs.begin() + static_cast<long>(i));
        }
    }
    // A failed save gives 5 even though the device entries were already unlinked.
    return Save(s) ? ret : 5;
}

// With no arguments nothing is removed, but the state is still rewritten and the result is 0.
int VgRemove(State &s, const Options &o)
{
    int ret = 0;
    for (const std::string &arg : o.positional) {
        const Vg *vg = FindVg(s, arg);
        if (!vg) {
            Say("  Volume group \"%s\" not found\n", arg.c_str());
            ret = 5;
            continue;
        }
        // Copied because vg points into s.vgs, which the erase below changes.
        std::string name = vg->name;
        bool hasLvs = std::any_of(s.lvs.begin(), s.lvs.end(), [&](const Lv &lv) { return lv.vg == name; });
        // Without -f, a group with volumes is refused whole; any -f removes its volumes along with
        // it.
        if (hasLvs && o.force == 0) {
            Say("  Volume group \"%s\" still contains logical volumes\n", name.c_str());
            ret = 5;
            continue;
        }
        for (size_t i = s.lvs.size(); i-- > 0;) {
            if (s.lvs[i].vg == name) {
                RemoveLvEntries(s.lvs[i]);
                s.lvs.erase(s.lvs.begin() + static_cast<long>(i));
            }
        }
        // Physical volumes stay in the state but without a group, so pvremove then needs no -ff
        // for them.
        for (Pv &pv : s.pvs) {
            if (pv.vg == name) {
                pv.vg.clear();
            }
        }
        s.vgs.erase(std::remove_if(s.vgs.begin(), s.vgs.end(), [&](const Vg &v) { return v.name == name; }),
                    s.vgs.end());
        // rmdir fails, and is ignored, unless the group's directory is empty by now.
        rmdir(("/dev/" + name).c_str());
        printf("  Volume group \"%s\" successfully removed\n", name.c_str());
    }
    return Save(s) ? ret : 5;
}

int PvRemove(State &s, const Options &o)
{
    int ret = 0;
    for (const std::string &arg : o.positional) {
        auto it = std::find_if(s.pvs.begin(), s.pvs.end(), [&](const Pv &pv) { return pv.name == arg; });
        if (it == s.pvs.end()) {
            Say("  No PV label found on %s.\n", arg.c_str());
            ret = 5;
            continue;
        }
        // A physical volume still in a group is wiped only with force 2, that is "-ff" or "-f -f".
        if (!it->vg.empty() && o.force < 2) {
            Say("  PV %s belongs to Volume Group %s so please use vgreduce first.\n", arg.c_str(), it->vg.c_str());
            ret = 5;
            continue;
        }
        s.pvs.erase(it);
        printf("  Labels on physical volume \"%s\" successfully wiped\n", arg.c_str());
    }
    return Save(s) ? ret : 5;
}

// Ignores every argument and runs even without a state file, then printing only "Total: 0".
int Pvscan(const State &s)
{
    for (const Pv &pv : s.pvs) {
        printf("  PV %s   VG %s\n", pv.name.c_str(), pv.vg.c_str());
    }
    printf("  Total: %zu\n", s.pvs.size());
    return 0;
}

// The table dmsetup reads on its standard input, recorded with the call
// in "/run/fake/dmsetup_tables" ("<verb> <name> <table>" a line).
std::string ReadTable(const std::string &verb, const std::string &name)
{
    std::string table;
    char buf[4096];
    size_t cb;
    // Reads standard input to its end, so the caller must close it or dmsetup waits.
    while ((cb = fread(buf, 1, sizeof(buf), stdin)) > 0) {
        table.append(buf, cb);
    }
    // Trailing newlines are dropped so that a table ending in one line break still counts as one
    // line for TableBytes.
    while (!table.empty() && table.back() == '\n') {
        table.pop_back();
    }
    mkdir("/run/fake", 0755);
    // Best effort, as the call record.
    if (FILE *fp = fopen("/run/fake/dmsetup_tables", "a")) {
        (void)fprintf(fp, "%s %s %s\n", verb.c_str(), name.c_str(), table.c_str());
        (void)fclose(fp);
    }
    return table;
}

// The size in bytes of a one-line "0 <sectors> <target> ..." table, or -1.
long long TableBytes(const std::string &table)
{
    // Requires start 0, a target word and no newline: more than one line is refused as -1.
    long long start = -1, sectors = -1;
    char target[64];
    if (sscanf(table.c_str(), "%lld %lld %63s", &start, &sectors, target) != 3 || start != 0 || sectors < 0 ||
        table.find('\n') != std::string::npos) {
        return -1;
    }
    // "0 2048 linear /dev/sda 0" gives 2048 sectors of 512 bytes, 1048576 bytes.
    return sectors * 512;
}

// A table loaded by "reload" takes effect at the next "resume"; until then
// it waits in "/run/qorvemu/dm/<name>.inactive" (its size in bytes).
std::string InactiveFile(const std::string &name)
{
    return "/run/qorvemu/dm/" + name + ".inactive";
}

// Only create, reload, suspend, resume and remove with exactly one name are served; anything else
// gets the control-device failure and 1.
int Dmsetup(const std::vector<std::string> &args)
{
    if (args.size() == 2 && (args[0] == "create" || args[0] == "reload")) {
        const std::string &name = args[1];
        std::string path = "/dev/mapper/" + name;
        // The table is read and recorded before the name is checked, so a refused call still
        // appears in the table record.
        long long bytes = TableBytes(ReadTable(args[0], name));
        if (name.empty() || name.find('/') != std::string::npos || bytes < 0) {
            Say("Invalid table or name.\nCommand failed.\n");
            return 1;
        }
        // The device entry itself is the only sign that a mapping exists.
        bool exists = access(path.c_str(), F_OK) == 0;
        if (args[0] == "create") {
            if (exists) {
                Say("device-mapper: create ioctl on %s failed: Device or resource busy\n", name.c_str());
                return 1;
            }
            FILE *fp = fopen(path.c_str(), "w");
            if (!fp) {
                return 1;
            }
            // Sizes the entry to the table's byte count without writing data.
            bool ok = ftruncate(fileno(fp), bytes) == 0;
            ok = fclose(fp) == 0 && ok;
            return ok ? 0 : 1;
        }
        if (!exists) {
            Say("device-mapper: reload ioctl on %s failed: No such device or address\n", name.c_str());
            return 1;
        }
        mkdir("/run/qorvemu", 0755);
        mkdir("/run/qorvemu/dm", 0755);
        // Reload leaves the entry's size untouched; only the next resume applies the size waiting
        // here.
        std::ofstream(InactiveFile(name), std::ios::trunc) << bytes << '\n';
        return 0;
    }
    if (args.size() == 2 && (args[0] == "suspend" || args[0] == "resume")) {
        std::string path = "/dev/mapper/" + args[1];
        if (args[1].find('/') != std::string::npos || access(path.c_str(), F_OK) != 0) {
            Say("Device %s not found\nCommand failed.\n", args[1].c_str());
            return 1;
        }
        long long bytes = -1;
        // Resume without a waiting table succeeds and changes nothing; suspend only checks that
        // the entry exists.
        if (args[0] == "resume" && (std::ifstream(InactiveFile(args[1])) >> bytes)) {
            if (truncate(path.c_str(), bytes) != 0) {
                return 1;
            }
            unlink(InactiveFile(args[1]).c_str());
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "remove") {
        // Like dmsetup, take the entry by its name or by its path.
        std::string name = args[1].rfind("/dev/mapper/", 0) == 0 ? args[1].substr(12) : args[1];
        // "/dev/mapper/vg0-data" is cut to "vg0-data", 12 being the length of that prefix; an
        // inactive table left by reload stays in place.
        std::string path = "/dev/mapper/" + name;
        if (name.find('/') != std::string::npos || unlink(path.c_str()) != 0) {
            Say("Device %s not found\nCommand failed.\n", args[1].c_str());
            return 1;
        }
        return 0;
    }
    Say("/dev/mapper/control: open failed: No such device\nCommand failed.\n");
    return 1;
}

// Takes the executable's path from /proc/self/exe and falls back to argv[0] when that cannot be
// read; the result is the part after the last slash.
std::string ToolName(const char *argv0)
{
    char buf[PATH_MAX];
    ssize_t cb = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string path = cb > 0 ? std::string(buf, static_cast<size_t>(cb)) : std::string(argv0);
    return path.substr(path.rfind('/') + 1);
}

} // namespace

int main(int argc, char **argv)
{
    std::string tool = ToolName(argv[0]);
    Record(tool, argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Checked before any state is loaded or any dispatch, so a faulted call changes nothing and
    // only its record remains.
    int fault = Fault(tool, args);
    if (fault >= 0) {
        Say("  %s: failed (armed fault)\n", tool.c_str());
        return fault;
    }
    if (tool == "dmsetup") {
        return Dmsetup(args);
    }
    if (tool == "lvm") {
        // "lvm" with no subcommand ends with 3.
        if (args.empty()) {
            return 3;
        }
        // "lvm vgs -o vg_name" runs as vgs; the call was already recorded under "lvm" with "vgs"
        // as its first argument.
        tool = args[0];
        args.erase(args.begin());
    }
    // The listings work on an empty state when there is no file, so they print only headings, or
    // nothing with --noheading.
    State state = HasState() ? Load() : State();
    Options o = Parse(args);
    if (tool == "vgs") {
        return Vgs(state, o);
    }
    if (tool == "pvs") {
        return Pvs(state, o);
    }
    if (tool == "lvs") {
        return Lvs(state, o);
    }
    if (tool == "pvscan") {
        return Pvscan(state);
    }
    // Checked only for the removals, so that they never create a state file where there was none.
    if (!HasState()) {
        Say("  No LVM on this unit\n");
        return 5;
    }
    if (tool == "lvremove") {
        return LvRemove(state, o);
    }
    if (tool == "vgremove") {
        return VgRemove(state, o);
    }
    if (tool == "pvremove") {
        return PvRemove(state, o);
    }
    Say("  %s: not a command of this stand-in\n", tool.c_str());
    return 3;
}
