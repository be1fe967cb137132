// NFS export rules in the exports files: a rule written, read back through
// the export-entry library and by exportfs, replaced, removed and moved to
// a new path; the hosts a rule may not carry; the mapping file and the
// board capability that decides what it holds.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qorv_nfs.h"

namespace
{

// Drives the NFS rule functions against the exports files and checks three things: the text they
// write, what QORVNFSRuleGet reads back, and what exportfs makes of it. Client mirrors one
// QORVNFSCLIENT for building and comparing. Rule owns a QORVNFSRULE built from a path and clients,
// or filled by a Get. Clients turns a rule back into a vector in list order, and EtabOptions and
// TempFilesBeside inspect the results. Before each test the NfsRule fixture removes the exports
// file, the mapping file and the BIOS device and resets the capability cache, so every test starts
// with no exports and no capability.
struct Client {
    std::string host;
    int privilege;
    int squash;
    int sync;
};

// Owns the rule in p. The constructor fills a calloc'd rule with the path and a client list in the
// given order, and the destructor hands it to QORVNFSRuleFree. A default Rule holds null for a Get
// to fill. Copying is deleted so that no two Rules free the same p.
struct Rule {
    PQORVNFSRULE p = nullptr;
    Rule() = default;
    Rule(const std::string &path, const std::vector<Client> &clients)
    {
        // snprintf cuts a path longer than szPath to fit and always ends it with a NUL.
        p = static_cast<PQORVNFSRULE>(calloc(1, sizeof(QORVNFSRULE)));
        snprintf(p->szPath, sizeof(p->szPath), "%s", path.c_str());
        // ppTail points at the link to fill next: first pClient, then each new client's pNext.
        // Clients are therefore appended in vector order without walking the list.
        PQORVNFSCLIENT *ppTail = &p->pClient;
        for (const Client &c : clients) {
            auto *pClient = static_cast<PQORVNFSCLIENT>(calloc(1, sizeof(QORVNFSCLIENT)));
            snprintf(pClient->szHost, sizeof(pClient->szHost), "%s", c.host.c_str());
            pClient->iPrivilege = c.privilege;
            pClient->iSquash = c.squash;
            pClient->blSync = c.sync;
            *ppTail = pClient;
            ppTail = &pClient->pNext;
        }
    }
    Rule(const Rule &) = delete;
    Rule &operator=(const Rule &) = delete;
    ~Rule() { QORVNFSRuleFree(p); }
};

// A null rule, as a Get that found nothing leaves it, gives an empty vector.
std::vector<Client> Clients(const QORVNFSRULE *p)
{
    std::vector<Client> clients;
    for (const QORVNFSCLIENT *c = p ? p->pClient : nullptr; c; c = c->pNext) {
        clients.push_back({c->szHost, c->iPrivilege, c->iSquash, c->blSync});
    }
    return clients;
}

// EXPECT_EQ on vectors of clients needs this, and every field takes part in the comparison.
bool operator==(const Client &a, const Client &b)
{
    return a.host == b.host && a.privilege == b.privilege && a.squash == b.squash && a.sync == b.sync;
}

// Prints a client as host{privilege,squash,sync} in failure messages.
std::ostream &operator<<(std::ostream &out, const Client &c)
{
    return out << c.host << "{" << c.privilege << "," << c.squash << "," << c.sync << "}";
}

// The options exportfs gave the client of a path, or "<absent>".
std::string EtabOptions(const std::vector<std::string> &etab, const std::string &escapedPath, const std::string &host)
{
    // An etab line holds the path, a tab, the host and its options in parentheses. The options are
    // what follows the prefix, minus the line's last character, and the first matching line wins.
    const std::string prefix = escapedPath + "\t" + host + "(";
    for (const std::string &line : etab) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size(), line.size() - prefix.size() - 1);
        }
    }
    return "<absent>";
}

std::vector<std::string> TempFilesBeside(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> names;
    if (DIR *pDir = opendir(dir.c_str())) {
        while (dirent *pEntry = readdir(pDir)) {
            std::string name = pEntry->d_name;
            // The name equal to the prefix is the exports file itself, so only names that extend
            // it are collected, such as a temporary file a write left behind.
            if (name.rfind(prefix, 0) == 0 && name != prefix) {
                names.push_back(name);
            }
        }
        closedir(pDir);
    }
    return names;
}

// The written form of these clients, traced in the first test: privilege 1 gives rw and 0 gives
// ro, and sync 1 gives sync while 0 gives async. SQUASH_NONE gives no_root_squash with
// anonuid=0,anongid=0. SQUASH_ADMIN gives root_squash with anonuid=1024, and SQUASH_GUEST gives
// root_squash with anonuid=1025, both with anongid=100.
const std::vector<Client> kThree = {
    {"192.168.1.0/24", 1, QORV_NFS_SQUASH_NONE, 1},
    {"*", 0, QORV_NFS_SQUASH_ADMIN, 0},
    {"*.example.com", 1, QORV_NFS_SQUASH_GUEST, 1},
};

class NfsRule : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::LayOut(fixture::Appliance());
        // Without the BIOS device and with the cached answer dropped, the capability reads 0, so
        // no internal share's rule is mapped unless a test sets the capability.
        unlink("/dev/qorvbios");
        QORVBiosCapabilityCacheReset();
        unlink(QORV_EXPORTS_FILE);
        unlink(QORV_EXPORTS_MAP_FILE);
        // Every folder the tests export is made first, including the one with a space and the case
        // variant.
        for (const char *dir : {"/volume1/my share", "/volume1/share", "/volume1/Share", "/volume1/other",
                                "/volume2/moved", "/volumeUSB1/usbshare1"}) {
            fixture::MakeDirs(dir);
        }
    }
};

TEST_F(NfsRule, WrittenReadBackAndParsedByExportfs)
{
    Rule rule("/volume1/my share", kThree);
    // The file starts with a line feed, the space in the path is written as \040, and the clients
    // follow on the same line, separated by tabs.
    ASSERT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/my share", rule.p), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE),
              "\n/volume1/my\\040share"
              "\t192.168.1.0/24(rw,sync,no_wdelay,no_root_squash,insecure_locks,anonuid=0,anongid=0)"
              "\t*(ro,async,no_wdelay,root_squash,insecure_locks,anonuid=1024,anongid=100)"
              "\t*.example.com(rw,sync,no_wdelay,root_squash,insecure_locks,anonuid=1025,anongid=100)");

    Rule back;
    // Get answers 1 when the path is found and fills back.p; the path comes back unescaped.
    ASSERT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/my share", &back.p), 1);
    EXPECT_STREQ(back.p->szPath, "/volume1/my share");
    EXPECT_EQ(Clients(back.p), kThree) << "the clients in file order";

    fixture::Exportfs e = fixture::RunExportfs();
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_EQ(e.complaints, std::vector<std::string>{}) << "exportfs has nothing to say about the file";
    std::string options = EtabOptions(e.etab, "/volume1/my\\040share", "192.168.1.0/24");
    // Only the leading options and single options framed by commas are compared, not the whole
    // text exportfs reports.
    EXPECT_EQ(options.rfind("rw,sync,no_wdelay,", 0), 0u) << options;
    EXPECT_NE(options.find(",no_root_squash,"), std::string::npos) << options;
    EXPECT_NE(options.find(",insecure_locks,"), std::string::npos) << options;
    options = EtabOptions(e.etab, "/volume1/my\\040share", "*");
    EXPECT_EQ(options.rfind("ro,async,no_wdelay,", 0), 0u) << options;
    EXPECT_NE(options.find(",root_squash,"), std::string::npos) << options;
    EXPECT_NE(options.find("anonuid=1024,anongid=100"), std::string::npos) << options;
    options = EtabOptions(e.etab, "/volume1/my\\040share", "*.example.com");
    EXPECT_NE(options.find("anonuid=1025,anongid=100"), std::string::npos) << options;
    // A finished write leaves no file beside the exports file whose name extends it.
    EXPECT_TRUE(TempFilesBeside("/etc", "exports").empty());
}

TEST_F(NfsRule, ReplacingARuleKeepsEveryOtherEntry)
{
    // What an administrator or an older release may have written.
    fixture::WriteFile(QORV_EXPORTS_FILE, "# exports of this unit\n"
                                          "/volume1/other 10.0.0.1(rw,no_root_squash) \\\n"
                                          "    10.0.0.2(ro)\n"
                                          "/volume1/Share -async 10.0.0.3(rw) 10.0.0.4\n"
                                          "\"/volume1/share\" 10.0.0.5(rw)   # the lower-case one\n"
                                          "/volume1/other 10.0.0.6(rw,insecure,all_squash,subtree_check,fsid=7)\n");
    Rule old;
    // The file mixes a comment, a continuation line, a -async default, a quoted path with a
    // trailing comment and two lines for one path. The quoted lower-case entry names no squash or
    // sync option, yet it reads back as rw, SQUASH_GUEST and sync.
    ASSERT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/share", &old.p), 1);
    EXPECT_EQ(Clients(old.p), (std::vector<Client>{{"10.0.0.5", 1, QORV_NFS_SQUASH_GUEST, 1}}))
        << "only the path's own case is read";

    Rule rule("/volume1/share", {{"192.168.0.0/16", 1, QORV_NFS_SQUASH_NONE, 1}});
    // Entries written back gain sync, no_wdelay, root_squash and anonuid=65534,anongid=65534 where
    // they named none, and the comment line is not written again.
    ASSERT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/share", rule.p), 0);
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE),
              "\n/volume1/other"
              "\t10.0.0.1(rw,sync,no_wdelay,no_root_squash,anonuid=65534,anongid=65534)"
              "\t10.0.0.2(ro,sync,no_wdelay,root_squash,anonuid=65534,anongid=65534)"
              "\t10.0.0.6(rw,sync,no_wdelay,insecure,root_squash,all_squash,subtree_check,fsid=7,"
              "anonuid=65534,anongid=65534)"
              "\n/volume1/share"
              "\t192.168.0.0/16(rw,sync,no_wdelay,no_root_squash,insecure_locks,anonuid=0,anongid=0)")
        << "the entries of /volume1/Share go with those of /volume1/share; the path's other entries join "
           "its line";
    fixture::Exportfs e = fixture::RunExportfs();
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_NE(EtabOptions(e.etab, "/volume1/other", "10.0.0.6"), "<absent>");
    EXPECT_NE(EtabOptions(e.etab, "/volume1/other", "10.0.0.2"), "<absent>");
    EXPECT_EQ(EtabOptions(e.etab, "/volume1/Share", "10.0.0.3"), "<absent>");

    // Removing a rule the file does not hold writes the same entries.
    const std::string before = fixture::ReadFile(QORV_EXPORTS_FILE);
    EXPECT_EQ(QORVNFSRuleRemove(QORV_EXPORTS_FILE, "/volume1/none"), 0);
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE), before);
    EXPECT_EQ(QORVNFSRuleRemove(QORV_EXPORTS_FILE, "/volume1/SHARE"), 0);
    Rule gone;
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/share", &gone.p), 0);
    // A Get that finds nothing answers 0 and leaves the pointer null.
    EXPECT_EQ(gone.p, nullptr);
}

TEST_F(NfsRule, MovedToANewPathInTheSameOrder)
{
    fixture::WriteFile(QORV_EXPORTS_FILE, "/volume1/other 10.0.0.1(rw)\n");
    Rule rule("/volume1/share", kThree);
    ASSERT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/share", rule.p), 0);
    ASSERT_EQ(QORVNFSRuleChangePath(QORV_EXPORTS_FILE, "/volume1/share", "/volume2/moved"), 0);
    Rule moved;
    ASSERT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume2/moved", &moved.p), 1);
    EXPECT_EQ(Clients(moved.p), kThree) << "the first of overlapping clients decides: the order stays";
    Rule old;
    // The old path no longer reads, while the unrelated entry is kept.
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/share", &old.p), 0);
    Rule other;
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/other", &other.p), 1);
    fixture::Exportfs e = fixture::RunExportfs();
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_NE(EtabOptions(e.etab, "/volume2/moved", "*.example.com"), "<absent>");
    EXPECT_FALSE(fixture::Exists(QORV_EXPORTS_MAP_FILE)) << "an internal share's rule is not mapped";

    EXPECT_EQ(QORVNFSRuleChangePath(QORV_EXPORTS_FILE, "/volume1/none", "/volume2/x"), 0) << "nothing to move";
}

TEST_F(NfsRule, HostsThatWouldChangeWhatIsExported)
{
    fixture::WriteFile(QORV_EXPORTS_FILE, "/volume1/other 10.0.0.1(rw)\n");
    const std::string before = fixture::ReadFile(QORV_EXPORTS_FILE);
    // Each host holds something exportfs would read as syntax or that would start a new line: a
    // blank, a parenthesis, a quote, #, a comma, an escape, DEL, a leading dash, a line break, or
    // nothing at all. The whole rule is refused even though its first client is valid, and the
    // file stays as it was.
    for (const char *host : {"x\n/ *(rw,no_root_squash) y", "a b", "a\tb", "a(rw)", "a)", "a\"b", "a#b", "a,b", "",
                             "a\x7f", "-rw", "a\\040b", "a\rb"}) {
        Rule rule("/volume1/share", {{"10.0.0.9", 1, 0, 1}, {host, 1, 0, 1}});
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/share", rule.p), -1) << "[" << host << "]";
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << "[" << host << "]";
        EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE), before) << "[" << host << "]";
    }
    EXPECT_TRUE(TempFilesBeside("/etc", "exports").empty());
}

// What would end a line of the exports file never reaches it: a path keeps
// its line feed or carriage return as an escape, which exportfs reads back
// as the one path; a host or option text holding one (a caller's, or one
// the reader decoded from an escape in a damaged file) is refused and the
// file left as it was, where written raw it would add an export of "/" to
// the world.
TEST_F(NfsRule, NothingThatWouldEndItsLineReachesTheFile)
{
    struct PathCase {
        const char *szPath;
        const char *szEscaped;
    } paths[] = {{"/volume1/a\nb", "/volume1/a\\012b"}, {"/volume1/a\rb", "/volume1/a\\015b"}};
    // A line feed is written as \012 and a carriage return as \015, so exportfs still sees one
    // line and one export for the path.
    for (const PathCase &c : paths) {
        SCOPED_TRACE(c.szEscaped);
        unlink(QORV_EXPORTS_FILE);
        fixture::MakeDirs(c.szPath);
        Rule rule(c.szPath, {{"10.0.0.1", 1, 0, 1}});
        ASSERT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, c.szPath, rule.p), 0);
        fixture::Exportfs e = fixture::RunExportfs();
        ASSERT_EQ(e.exitCode, 0) << e.err;
        ASSERT_EQ(e.etab.size(), 1u);
        EXPECT_NE(EtabOptions(e.etab, c.szEscaped, "10.0.0.1"), "<absent>") << e.etab[0];
    }

    // A host whose escape decodes to a line feed, in an entry of another path.
    const std::string damaged = "/volume1/other a\\012/\\040*(rw,no_root_squash)\n/volume1/share 10.0.0.1(rw)\n";
    fixture::WriteFile(QORV_EXPORTS_FILE, damaged);
    QLIBCErrSet(0, nullptr, 0);
    // The decoded line feed sits in /volume1/other's entry, yet removing /volume1/share fails,
    // because the rewrite would carry that entry too.
    EXPECT_EQ(QORVNFSRuleRemove(QORV_EXPORTS_FILE, "/volume1/share"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE), damaged);
    EXPECT_TRUE(TempFilesBeside("/etc", "exports").empty());
    fixture::Exportfs e = fixture::RunExportfs();
    // Whatever exportfs makes of the damaged file, no etab line exports the root.
    for (const std::string &line : e.etab) {
        EXPECT_NE(line.rfind("/\t", 0), 0u) << "the root exported: " << line;
    }

    // The writer of one client refuses such texts and writes nothing.
    struct EntryCase {
        const char *szWhat;
        const char *szHost;
        const char *szUuid;
        const char *szMountpoint;
        const char *szLocation;
    } entries[] = {
        {"host", "a\n/ *", nullptr, nullptr, nullptr},
        {"host with a carriage return", "a\r", nullptr, nullptr, nullptr},
        {"uuid", "10.0.0.1", "u)\n/ *(rw", nullptr, nullptr},
        {"mount point", "10.0.0.1", nullptr, "/m,rw\n/", nullptr},
        {"location", "10.0.0.1", nullptr, nullptr, "/a@s\r\n/ *(rw"},
    };
    for (const EntryCase &c : entries) {
        SCOPED_TRACE(c.szWhat);
        std::string host = c.szHost, uuid = c.szUuid ? c.szUuid : "", mountpoint = c.szMountpoint ? c.szMountpoint : "",
                    location = c.szLocation ? c.szLocation : "";
        EXPORTENT entry = {};
        entry.e_hostname = host.data();
        // Each case sets one bad text and leaves the other fields null; the location is given with
        // FSLOC_REFER.
        entry.e_uuid = c.szUuid ? uuid.data() : nullptr;
        entry.e_mountpoint = c.szMountpoint ? mountpoint.data() : nullptr;
        entry.e_fslocmethod = c.szLocation ? FSLOC_REFER : FSLOC_NONE;
        entry.e_fslocdata = c.szLocation ? location.data() : nullptr;
        char *pText = nullptr;
        size_t cbText = 0;
        // open_memstream gathers what the writer prints, so after fclose cbText is the number of
        // bytes it wrote.
        FILE *fp = open_memstream(&pText, &cbText);
        ASSERT_NE(fp, nullptr);
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(NFSExportClientWrite(fp, &entry), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
        fclose(fp);
        EXPECT_EQ(cbText, 0u) << pText;
        free(pText);
    }
}

TEST_F(NfsRule, PathsOutsideTheVolumesAreRefused)
{
    // Each call runs as its case is built, before the loop checks that every one answered -1.
    // outside is a rule whose own path is /etc, and it is refused even under a volume path.
    Rule rule("/volume1/share", kThree);
    Rule outside("/etc", kThree);
    Rule got;
    struct Case {
        const char *what;
        int ret;
    } cases[] = {
        {"get", QORVNFSRuleGet(QORV_EXPORTS_FILE, "/etc", &got.p)},
        {"get, relative", QORVNFSRuleGet(QORV_EXPORTS_FILE, "volume1/share", &got.p)},
        {"set", QORVNFSRuleSet(QORV_EXPORTS_FILE, "/", rule.p)},
        {"set, rule outside", QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/share", outside.p)},
        {"set, no file", QORVNFSRuleSet("", "/volume1/share", rule.p)},
        {"remove", QORVNFSRuleRemove(QORV_EXPORTS_FILE, "")},
        {"remove, null", QORVNFSRuleRemove(QORV_EXPORTS_FILE, nullptr)},
        {"move from", QORVNFSRuleChangePath(QORV_EXPORTS_FILE, "/mnt/x", "/volume2/x")},
        {"move to", QORVNFSRuleChangePath(QORV_EXPORTS_FILE, "/volume1/share", "/mnt/x")},
        {"set all", QORVNFSRuleSetAll("/mnt/x", rule.p)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.ret, -1) << c.what;
    }
    EXPECT_FALSE(fixture::Exists(QORV_EXPORTS_FILE));
    // /volume itself and a /volumeUSB1 path count as volume paths; /vol and null do not.
    EXPECT_EQ(NFSIsVolumePath("/volume"), 1);
    EXPECT_EQ(NFSIsVolumePath("/volumeUSB1/x"), 1);
    EXPECT_EQ(NFSIsVolumePath("/vol"), 0);
    EXPECT_EQ(NFSIsVolumePath(nullptr), 0);
}

TEST_F(NfsRule, TheMappingFileAndTheBoardCapability)
{
    Rule usb("/volumeUSB1/usbshare1", {{"10.0.0.1", 1, 0, 1}});
    Rule internal("/volume1/share", {{"10.0.0.2", 1, 0, 1}});
    // For the USB share, SetAll writes both the exports file and the mapping file. For the
    // internal share it writes only the exports file while the capability is 0.
    ASSERT_EQ(QORVNFSRuleSetAll("/volumeUSB1/usbshare1", usb.p), 0);
    ASSERT_EQ(QORVNFSRuleSetAll("/volume1/share", internal.p), 0);
    Rule r;
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volumeUSB1/usbshare1", &r.p), 1);
    // r is reused, so each rule read is freed and p is cleared before the next Get fills it.
    QORVNFSRuleFree(r.p);
    r.p = nullptr;
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/share", &r.p), 1);
    QORVNFSRuleFree(r.p);
    r.p = nullptr;
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_MAP_FILE, "/volumeUSB1/usbshare1", &r.p), 1);
    QORVNFSRuleFree(r.p);
    r.p = nullptr;
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_MAP_FILE, "/volume1/share", &r.p), 0)
        << "without the capability an internal share's rule is not mapped";

    // With the capability set, the same SetAll now adds the internal share to the mapping file as
    // well.
    fixture::BiosCapability(1);
    ASSERT_EQ(QORVNFSRuleSetAll("/volume1/share", internal.p), 0);
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_MAP_FILE, "/volume1/share", &r.p), 1);
    // Removal (share delete) touches "/etc/exports" only.
    EXPECT_EQ(QORVNFSRuleRemove(QORV_EXPORTS_FILE, "/volume1/share"), 0);
    QORVNFSRuleFree(r.p);
    r.p = nullptr;
    // The mapping entry outlives the removal from the exports file.
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_MAP_FILE, "/volume1/share", &r.p), 1);
}

TEST_F(NfsRule, BoardCapabilityIsKeptOnceSeen)
{
    EXPECT_EQ(QORVBiosCapabilityGet(), 0) << "no BIOS device";
    fixture::BiosCapability(0);
    EXPECT_EQ(QORVBiosCapabilityGet(), 0);
    fixture::BiosCapability(5);
    EXPECT_EQ(QORVBiosCapabilityGet(), 1) << "a no is asked again; any non-zero answer is a yes";
    fixture::BiosCapability(0);
    EXPECT_EQ(QORVBiosCapabilityGet(), 1) << "a yes is kept";
    // Only a reset drops the kept yes; without a device the answer is then 0 again.
    QORVBiosCapabilityCacheReset();
    EXPECT_EQ(QORVBiosCapabilityGet(), 0);
    fixture::BiosCapability(1);
    fixture::ArmFault("/dev/qorvbios", "capability", 1, EIO);
    // The armed error fails one request, which answers 0 and is not kept: the next call asks again
    // and gets the 1 the device now holds.
    EXPECT_EQ(QORVBiosCapabilityGet(), 0) << "a failed request";
    EXPECT_EQ(QORVBiosCapabilityGet(), 1);
}

TEST_F(NfsRule, WithoutTheExportEntryLibrary)
{
    Rule rule("/volume1/share", {{"10.0.0.2", 1, 0, 1}});
    struct Aside {
        // The library is moved aside for the scope of this test and moved back by the destructor,
        // even when an assertion returns early.
        Aside() { EXPECT_EQ(rename(QORV_EXPORTENT_LIBRARY, "/lib/libexportent.so.aside"), 0); }
        ~Aside() { rename("/lib/libexportent.so.aside", QORV_EXPORTENT_LIBRARY); }
    } aside;
    // A missing exports file needs no library.
    ASSERT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/share", rule.p), 0);
    const std::string written = fixture::ReadFile(QORV_EXPORTS_FILE);
    Rule r;
    // With a file present, reading needs the library, so the Get fails and the dlopen error is
    // logged.
    EXPECT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, "/volume1/share", &r.p), -1);
    EXPECT_TRUE(fixture::SyslogHas("dlopen failed. error = ("));
    // A Set on an existing file fails as well; it leaves the text as written and removes its
    // temporary file.
    EXPECT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, "/volume1/share", rule.p), -1);
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE), written);
    EXPECT_TRUE(TempFilesBeside("/etc", "exports").empty()) << "the temporary file is removed";
}

TEST_F(NfsRule, PathBytesTheReaderWouldTakeForSyntax)
{
    // Tab, quote, #, backslash and space would be read as syntax, so they become \011, \042, \043,
    // \134 and \040. The two bytes above 0x7f are written as they are.
    const std::string path = "/volume1/a\tb\"c#d\\e\xc3\xa9 f";
    fixture::MakeDirs(path);
    Rule rule(path, {{"10.0.0.1", 1, 0, 1}});
    ASSERT_EQ(QORVNFSRuleSet(QORV_EXPORTS_FILE, path.c_str(), rule.p), 0);
    const std::string escaped = "/volume1/a\\011b\\042c\\043d\\134e\xc3\xa9\\040f";
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE).substr(0, escaped.size() + 1), "\n" + escaped);
    Rule back;
    ASSERT_EQ(QORVNFSRuleGet(QORV_EXPORTS_FILE, path.c_str(), &back.p), 1);
    EXPECT_EQ(back.p->szPath, path);
    fixture::Exportfs e = fixture::RunExportfs();
    ASSERT_EQ(e.exitCode, 0) << e.err;
    EXPECT_EQ(e.etab.size(), 1u);
    EXPECT_NE(EtabOptions(e.etab, escaped, "10.0.0.1"), "<absent>") << (e.etab.empty() ? "" : e.etab[0]);
}

TEST_F(NfsRule, EveryOptionOfAnEntryWrittenBack)
{
    // Every option the reader knows is present, some in forms such as no_acl and mp, so the
    // rewrite shows what each becomes.
    fixture::WriteFile(QORV_EXPORTS_FILE,
                       "/volume1/other 10.0.0.1(rw,async,nohide,crossmnt,insecure,no_root_squash,all_squash,"
                       "subtree_check,insecure_locks,no_acl,fsid=12,mountpoint=/volume1,refer=/a@srv,"
                       "squash_uids=0-15,20,squash_gids=5,anonuid=7,anongid=8)\n"
                       "/volume1/share 10.0.0.2(ro,fsid=3f2504e0-4f89-11d3-9a0c-0305e82c3301,mp,replicas=/b@s2)\n");
    // Removing a path the file lacks still rewrites the file, which gives a round trip. no_acl
    // comes back as noacl and mp as mountpoint, the first entry gains no_wdelay, and the second
    // gains sync, no_wdelay, root_squash and anonuid=65534,anongid=65534.
    EXPECT_EQ(QORVNFSRuleRemove(QORV_EXPORTS_FILE, "/volume1/none"), 0);
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE),
              "\n/volume1/other\t10.0.0.1(rw,async,no_wdelay,nohide,crossmnt,insecure,no_root_squash,all_squash,"
              "subtree_check,insecure_locks,noacl,fsid=12,mountpoint=/volume1,refer=/a@srv,squash_uids=0-15,20,"
              "squash_gids=5,anonuid=7,anongid=8)"
              "\n/volume1/share\t10.0.0.2(ro,sync,no_wdelay,root_squash,fsid=3f2504e0-4f89-11d3-9a0c-0305e82c3301,"
              "mountpoint,replicas=/b@s2,anonuid=65534,anongid=65534)");
    // Read again, the file gives the same entries.
    const std::string once = fixture::ReadFile(QORV_EXPORTS_FILE);
    EXPECT_EQ(QORVNFSRuleRemove(QORV_EXPORTS_FILE, "/volume1/none"), 0);
    EXPECT_EQ(fixture::ReadFile(QORV_EXPORTS_FILE), once);
}

} // namespace
