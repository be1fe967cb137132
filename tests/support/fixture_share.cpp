// Shared folders: the unit, the share configuration and database, testparm
// and exportfs as peers, and the board capability.
#include "fixture_share.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <sstream>

#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "fixture_hardware.h"

namespace fixture
{

// A minimal global section with tab-indented parameters, to which tests append their share
// sections.
std::string SmbGlobal()
{
    return "[global]\n"
           "\tworkgroup = WORKGROUP\n"
           "\tsecurity = user\n";
}

// Deletes every /tmp entry whose name begins with ".db.qorvshare" (rfind at 0 is a prefix test),
// whatever follows the prefix.
void RemoveShareDb()
{
    if (DIR *pDir = opendir("/tmp")) {
        while (dirent *pEntry = readdir(pDir)) {
            std::string name = pEntry->d_name;
            if (name.rfind(".db.qorvshare", 0) == 0) {
                unlink(("/tmp/" + name).c_str());
            }
        }
        closedir(pDir);
    }
}

// Makes the file's mtime strictly newer than before, so a check by mtime sees the change even
// within one second. An old mtime of 1000 and a write that still reads 1000 set both times to
// 1001; a missing file counts as 0.
void WriteSmbConf(const std::string &text)
{
    const char *szPath = "/usr/qorv/etc/smb.conf";
    struct stat st;
    time_t mtimeOld = stat(szPath, &st) == 0 ? st.st_mtime : 0;
    WriteFile(szPath, text, 0644);
    if (stat(szPath, &st) == 0 && st.st_mtime <= mtimeOld) {
        struct utimbuf times = {mtimeOld + 1, mtimeOld + 1};
        utime(szPath, &times);
    }
}

void LayOutShareUnit(const std::string &smbConf, const std::map<std::string, std::string> &defaultsInfo)
{
    Appliance a;
    // maxdisks defaults to 2, and the caller's pairs override it or add keys.
    a.defaultsInfo = {{"maxdisks", "2"}};
    for (const auto &[key, value] : defaultsInfo) {
        a.defaultsInfo[key] = value;
    }
    a.info = {{"codepage", "enu"}};
    LayOut(a);
    FakeTool("/usr/qorv/bin/qorvlogset1");
    for (const char *path :
         {"/usr/qorv/etc/private/domain_user", "/usr/qorv/etc/private/ldap_user", "/usr/qorv/etc/private/domain_group",
          "/usr/qorv/etc/private/ldap_group", "/usr/qorv/etc/share_right.map", "/usr/qorv/etc/smb.conf.tmp"}) {
        unlink(path);
    }
    unlink("/usr/qorv/etc/smb.conf");
    RemoveTree("/etc/passwd"); // a test may have put a folder there
    // An empty text leaves the unit with no smb.conf at all, since it was removed above.
    if (!smbConf.empty()) {
        WriteSmbConf(smbConf);
    }
    LayOutAccounts(DefaultAccountFiles());
    LayOutGroups(DefaultGroupFiles());
    // The share database goes last, so no database file from an earlier test survives.
    RemoveShareDb();
}

std::vector<std::pair<std::string, std::string>> ShareDbRecords()
{
    // Values pass through bdbtest::Scrambled, while keys are returned as dumped.
    bdbtest::Records records = bdbtest::Dump("/tmp/.db.qorvshare.2668");
    for (auto &record : records) {
        record.second = bdbtest::Scrambled(record.second);
    }
    return records;
}

Testparm RunTestparm(const std::string &path)
{
    Testparm t;
    MakeDirs("/run/samba"); // its lock and pid folder, as on a unit running Samba
    RunResult r = Run({"testparm", "-s", path});
    t.exitCode = r.exitCode;
    t.out = r.out;
    t.err = r.err;
    std::istringstream out(r.out);
    std::string line;
    std::string section;
    while (std::getline(out, line)) {
        // A bracketed line opens a section and creates its entry even when no parameters follow;
        // requiring a size above 2 leaves "[]" out.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            t.sections[section];
            continue;
        }
        size_t eq = line.find(" = ");
        // Only tab-indented "key = value" lines inside a section count, and lines before the first
        // section are dropped. For example, "\tpath = /volume1/docs" under [docs] gives
        // sections["docs"]["path"] = "/volume1/docs".
        if (section.empty() || line.empty() || line[0] != '\t' || eq == std::string::npos) {
            continue;
        }
        t.sections[section][line.substr(1, eq - 1)] = line.substr(eq + 3);
    }
    std::istringstream err(r.err);
    while (std::getline(err, line)) {
        // Routine notices from testparm are dropped, and every other non-empty stderr line becomes
        // a complaint.
        if (line.empty() || line.rfind("Load smb config files from", 0) == 0 ||
            line.rfind("Loaded services file OK.", 0) == 0 || line.rfind("Unknown parameter encountered", 0) == 0 ||
            line.rfind("Ignoring unknown parameter", 0) == 0 || line.rfind("Weak crypto is allowed", 0) == 0 ||
            line.rfind("Server role:", 0) == 0) {
            continue;
        }
        t.complaints.push_back(line);
    }
    return t;
}

void BiosCapability(int value)
{
    // The BIOS device is laid out first; then the capability file gets the decimal value and a
    // newline.
    BiosDevice({});
    WriteFile("/run/qorvemu/dev/qorvbios/capability", std::to_string(value) + "\n", 0600);
}

Exportfs RunExportfs()
{
    Exportfs e;
    // Removed first so the etab read below holds only what this run exported; a missing etab gives
    // an empty list.
    unlink("/var/lib/nfs/etab");
    RunResult r = Run({"exportfs", "-ra"});
    e.exitCode = r.exitCode;
    e.err = r.err;
    std::istringstream err(r.err);
    std::string line;
    bool blNote = false;
    while (std::getline(err, line)) {
        // The subtree_check note is dropped together with the blank or two-space-indented lines
        // after it. The first other line ends the note and is kept as a complaint.
        if (line.find("Neither 'subtree_check' or 'no_subtree_check' specified") != std::string::npos) {
            blNote = true;
            continue;
        }
        if (blNote && (line.empty() || line.rfind("  ", 0) == 0)) {
            continue;
        }
        blNote = false;
        e.complaints.push_back(line);
    }
    std::istringstream etab(Exists("/var/lib/nfs/etab") ? ReadFile("/var/lib/nfs/etab") : "");
    while (std::getline(etab, line)) {
        if (!line.empty()) {
            e.etab.push_back(line);
        }
    }
    return e;
}

const std::vector<HostileShareText> &HostileShareTexts()
{
    // Built once. Each entry gives a label, the index of its field among the six that
    // ShareRecordOf takes (0 name, 1 comment, 2 path, 3 invalid users, 4 write list, 5 read list)
    // and a text carrying CR or LF.
    static const std::vector<HostileShareText> texts = {
        {"name LF", 0, "docs\n[evil]"},
        {"name LF before a section", 0, "evil\n[root]"},
        {"name CR", 0, "docs\r"},
        {"comment LF section", 1, "x\"\n[evil]\n\tpath=/\n\tguest ok=yes\n\""},
        {"comment LF quoted section", 1, "x\"\n[evil]\n\tpath=/\n\"y"},
        {"comment CR", 1, "x\rpath=/"},
        {"path LF", 2, "/volume1/docs\n\tguest ok=yes"},
        {"path LF short", 2, "/volume1/a\n\tguest ok=yes"},
        {"path CR", 2, "/volume1/docs\r"},
        {"invalid users LF", 3, "bob\n\tinvalid users=nobody"},
        {"invalid users CR LF", 3, "bob\r\nadmin"},
        {"write list LF", 4, "alice\n[evil]\n\tpath=/"},
        {"write list LF option", 4, "alice\n\twriteable=yes"},
        {"write list CR LF", 4, "alice\r\n\twriteable=yes"},
        {"read list LF", 5, "admin\n\tread list=@users"},
        {"read list LF section", 5, "alice\n[evil]"},
    };
    return texts;
}

QORVSHARE ShareRecordOf(std::string (&fields)[6])
{
    // The string fields point into the caller's six strings, so the record holds only while those
    // strings live unchanged. All other fields start zeroed, and then the type is set to
    // read-write and browseable to 1.
    QORVSHARE t{};
    t.szName = fields[0].data();
    t.szComment = fields[1].data();
    t.szPath = fields[2].data();
    t.szInvalidUsers = fields[3].data();
    t.szWriteList = fields[4].data();
    t.szReadList = fields[5].data();
    t.fType = QORV_SHARE_FTYPE_RW;
    t.fBrowseable = 1;
    return t;
}

} // namespace fixture
