// Migrations of the file services: the FTP write-only share option, the
// FTP server's denied hosts moved into the IP auto-block list, the
// auto-block record files widened for IPv6 addresses, and the old single
// iSCSI file turned into targets, LUNs, mappings and access lists. Each
// case runs the real updater from a row's build over the migrated system.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_tree.h"

namespace
{

// The four bytes of t exactly as they lie in memory, so in host byte order; Records reads a time
// back the same way with memcpy, so both sides agree on the machine running the test.
std::string TimeBytes(uint32_t t)
{
    return std::string(reinterpret_cast<const char *>(&t), 4);
}

// An old 8-byte record: the time, then the IPv4 address in network order.
std::string Rec8(uint32_t t, const char *szIP)
{
    // EXPECT rather than ASSERT: a text inet_pton cannot parse marks the test failed, but the
    // helper still returns an 8-byte record.
    in_addr addr = {};
    EXPECT_EQ(inet_pton(AF_INET, szIP, &addr), 1);
    return TimeBytes(t) + std::string(reinterpret_cast<const char *>(&addr), 4);
}

// A 44-byte record: the time, then the address text padded with zeros.
std::string Rec44(uint32_t t, const std::string &ip)
{
    std::string text = ip;
    text.resize(40, '\0');
    return TimeBytes(t) + text;
}

// The records of a 44-byte list: time and address text.
std::vector<std::pair<uint32_t, std::string>> Records(const std::string &data)
{
    // Steps through whole 44-byte records only; trailing bytes short of a full record are ignored,
    // so 177 bytes yield 4 records and the last byte is skipped.
    std::vector<std::pair<uint32_t, std::string>> recs;
    for (size_t off = 0; off + 44 <= data.size(); off += 44) {
        uint32_t t = 0;
        // memcpy rather than a cast, so no uint32_t is read at an offset that is only a multiple
        // of 44.
        memcpy(&t, data.data() + off, 4);
        // strnlen stops at the first NUL of the padding, or after 40 bytes if the text fills the
        // field, so an address never runs into the next record.
        recs.emplace_back(t, std::string(data.c_str() + off + 4, strnlen(data.c_str() + off + 4, 40)));
    }
    return recs;
}

// The failed-login list is set up and checked directly by the cases, not through their old and
// expected trees.
const std::string kLoginFailList = "/tmp/login_fail.list";

} // namespace

// A share's "ftp write only = yes" is replaced, in its place, by the three ftp disable keys set to
// yes; a "no" line is dropped with nothing in its stead; the file keeps mode 0640.
TEST(FileServiceMigrations, FtpWriteOnlyBecomesTheThreeDisableOptions)
{
    // A workgroup server's global section in the form the later domain
    // administrator row writes back unchanged.
    const std::string head = "[global]\n\tsecurity=user\n\tadmin users=\n";
    fixture::CheckMigrationCases({
        {.name = "on becomes three options, off goes, the mode stays",
         .build = 867,
         .old = "@@ file /usr/qorv/etc/smb.conf 0640\n" + head +
                "[photo]\n\tpath = /volume1/photo\n\tftp write only = yes\n"
                "[video]\n\tpath = /volume1/video\n\tftp write only = no\n",
         .expected = "@@ file /usr/qorv/etc/smb.conf 0640\n" + head +
                     "[photo]\n\tpath = /volume1/photo\n\tftp disable list=yes\n\tftp disable modify=yes\n"
                     "\tftp disable download=yes\n"
                     "[video]\n\tpath = /volume1/video\n",
         .logged = {"UpdateConvertFTPWriteOnly, err: 0"},
         .afterRun =
             [] {
                 // testparm -s loads the rewritten smb.conf as the Samba server would; exit code 0
                 // and both share names in its dump show the result still parses, with the emptied
                 // [video] section kept.
                 fixture::RunResult run = fixture::Run({"/usr/bin/testparm", "-s", "/usr/qorv/etc/smb.conf"});
                 EXPECT_EQ(run.exitCode, 0) << run.err;
                 EXPECT_NE(run.out.find("[photo]"), std::string::npos) << run.out;
                 EXPECT_NE(run.out.find("[video]"), std::string::npos) << run.out;
             }},
        {.name = "no share configuration: the row fails",
         .build = 867,
         .old = "@@ absent /usr/qorv/etc/smb.conf\n",
         .exitCode = 255,
         .logged = {"Failed to open /usr/qorv/etc/smb.conf", "UpdateConvertFTPWriteOnly, err: -1"}},
    });
}

TEST(FileServiceMigrations, AutoBlockFilesTakeIPv6Records)
{
    // Two fixed times 86400 seconds apart; fixed values let the expected tree hold the exact bytes
    // of each record.
    const uint32_t t1 = 1262304000, t2 = 1262390400;
    // First case: 17 bytes are two 8-byte records and one loose byte; the records become 2 × 44 =
    // 88 bytes and the byte is lost. The failed-login list, one 8-byte record, is widened the same
    // way, with no .updater file left beside it. Second case: a list already of 44-byte records,
    // IPv6 text included, is left byte for byte. Third: an empty list stays empty, and removing
    // the failed-login list first shows the row does not create it.
    fixture::CheckMigrationCases({
        {.name = "a list of 17 bytes: two records, the last byte dropped; the failed-login list too",
         .build = 1213,
         .old = "@@ file /etc/qorvIPs.deny esc noeol\n" +
                fixture::EscapedBytes(Rec8(t1, "10.1.2.3") + Rec8(t2, "192.168.7.9") + "x") + "\n",
         .expected = "@@ file /etc/qorvIPs.deny esc noeol\n" +
                     fixture::EscapedBytes(Rec44(t1, "10.1.2.3") + Rec44(t2, "192.168.7.9")) + "\n",
         .logged = {"UpdateIPsdenyforIPv6, err = 0"},
         .setUp = [&] { fixture::WriteFile(kLoginFailList, Rec8(t2, "172.16.0.1")); },
         .afterRun =
             [&] {
                 EXPECT_EQ(fixture::ReadFile(kLoginFailList), Rec44(t2, "172.16.0.1"));
                 EXPECT_FALSE(fixture::Exists(kLoginFailList + ".updater"));
             }},
        {.name = "a converted list, IPv6 included, stays as it is",
         .build = 1213,
         .old = "@@ file /etc/qorvIPs.deny esc noeol\n" +
                fixture::EscapedBytes(Rec44(t1, "10.1.2.3") + Rec44(t2, "2001:db8::1") + Rec44(t2, "192.168.7.9")) +
                "\n"},
        {.name = "an empty list stays; a missing failed-login list is no error",
         .build = 1213,
         .old = "@@ file /etc/qorvIPs.deny\n",
         .setUp = [] { unlink(kLoginFailList.c_str()); },
         .afterRun = [] { EXPECT_FALSE(fixture::Exists(kLoginFailList)); }},
    });
}

TEST(FileServiceMigrations, FtpDeniedHostsJoinTheAutoBlockList)
{
    // now is read before the updater runs, so every record the run stamps must carry a time no
    // earlier than it; t1, an hour earlier, dates the old record.
    const uint32_t now = static_cast<uint32_t>(time(nullptr));
    const uint32_t t1 = now - 3600;
    // The walk from 886 also runs the IPv6 row of 1213, so the old 8-byte record ends widened and
    // the new addresses are 44-byte records. Address entries leave hosts.deny, the sshd one
    // included, while the host name badhost.example stays; ftpipautodeny goes and
    // autoblock_attempts 5 and autoblock_attempt_min 10 are added.
    fixture::CheckMigrationCases({
        {.name = "an old list and the FTP hosts of build 886 end as one 44-byte list",
         .build = 886,
         .old = "@@ keys /etc/qorvinfo.conf\nftpipautodeny=\"yes\"\n"
                "@@ file /etc/hosts.deny\n# denied hosts\nsshd: 10.9.9.9\nftpd: 10.0.0.7\nftpd: badhost.example\n"
                "ftpd: 10.0.0.8\n"
                "@@ file /etc/qorvIPs.deny esc noeol\n" +
                fixture::EscapedBytes(Rec8(t1, "10.1.2.3")) + "\n",
         .expected = "@@ keys /etc/qorvinfo.conf\n-ftpipautodeny\nautoblock_attempts=\"5\"\n"
                     "autoblock_attempt_min=\"10\"\n"
                     // The telnet row of build 1074 puts its key last again.
                     "-runtelnet\nruntelnet=\"no\"\n"
                     "@@ file /etc/hosts.deny\n# denied hosts\nftpd: badhost.example\n",
         .logged = {"AutoBlockConvertFTPBlockIP, err: 0", "UpdateConvertFTPBlockIP, err: 0",
                    "UpdateIPsdenyforIPv6, err = 0"},
         .chosen =
             [&](const fixture::Tree &after, fixture::Tree &expected) {
                 // chosen gets the tree the run left and fills in expected where values depend on
                 // the run: the block list's new times and the event log's settings are copied
                 // from after once their shape is checked.
                 auto it = after.find("/etc/qorvIPs.deny");
                 ASSERT_NE(it, after.end());
                 auto recs = Records(it->second.data);
                 // One old record plus three added: 4 × 44 = 176 bytes; asserting the size first
                 // keeps the indexing below inside recs.
                 ASSERT_EQ(it->second.data.size(), 4 * 44u);
                 EXPECT_EQ(recs[0], std::make_pair(t1, std::string("10.1.2.3")));
                 std::vector<std::string> added;
                 // From the second record on every entry is new, so each must be stamped at or
                 // after now.
                 for (size_t i = 1; i < recs.size(); ++i) {
                     EXPECT_GE(recs[i].first, now);
                     added.push_back(recs[i].second);
                 }
                 // The expected order is not that of hosts.deny: the sshd address, first in the
                 // file, comes last here.
                 EXPECT_EQ(added, (std::vector<std::string>{"10.0.0.7", "10.0.0.8", "10.9.9.9"}));
                 // With its records checked, the list is taken as found, so the tree comparison
                 // does not fail on the run-time stamps.
                 expected["/etc/qorvIPs.deny"] = it->second;
                 // Each newly blocked address is an event: the event log
                 // writes its default settings on first use.
                 auto log = after.find("/etc/qorvlog.conf");
                 ASSERT_NE(log, after.end());
                 expected["/etc/qorvlog.conf"] = log->second;
             }},
    });
}

namespace
{

// One section of the old iSCSI file.
const std::string kChap = "authen=yes\nusername=chapuser\npassword=chapsecret12\nmutual=no\n"
                          "mutual_username=\nmutual_password=\n";
// The mixed-case Yes still yields authen yes in target two, which takes over this section's mutual
// user and password.
const std::string kMutual = "authen=Yes\nusername=chapuser\npassword=chapsecret12\nmutual=yes\n"
                            "mutual_username=initiator\nmutual_password=mutualsecret1\n";
// With authen NO, target three gets an empty username and password and mutual no, although this
// section says mutual=yes and holds credentials.
const std::string kNoAuth = "authen=NO\nusername=ignored\npassword=ignored\nmutual=yes\n"
                            "mutual_username=ignored\nmutual_password=ignored\n";

// Builds one section of the old file. hdr_chksum is YES here and yes in the new target, and bytes
// carries into the LUN. Without lun, max_sessions or pre_alloc in extra, the new sections get lun
// 0, max_sessions 1 and pre_alloc no, the NewTarget defaults.
std::string OldTarget(const std::string &section, const std::string &tid, const std::string &iqn,
                      const std::string &path, const std::string &auth = kChap, const std::string &extra = "")
{
    return "[" + section + "]\ntid=" + tid + "\nname=" + iqn + "\nenabled=yes\nrootpath=" + path +
           "\nbytes=10737418240\n" + auth +
           "hdr_chksum=YES\ndata_chksum=no\nsend_seg_bytes=262144\nrecv_seg_bytes=131072\n" + extra;
}

// The sections the iSCSI writers store, keys in their order.
struct NewTarget {
    // One number serves as the target's tid, the LUN's lid and both halves of the mapping name:
    // tid 2 gives [iSCSI_T2], [iSCSI_L2] and [iSCSI_MAP_T2_L2].
    int tid;
    // name is Target-N, N counting the targets migrated so far rather than the tid: tid 256
    // becomes Target-3, and in the skip case tid 9, the first accepted, becomes Target-1.
    std::string name, iqn;
    // These defaults match kChap, the section OldTarget uses when a case gives none.
    std::string authen = "yes", mutual = "no", user = "chapuser", password = "chapsecret12";
    std::string mutualUser = "", mutualPassword = "";
    int maxSessions = 1;
    int lun = 0;
    bool preAlloc = false;
    std::string path;
};

// Keys follow the writer's order, not the old file's, each line tab-indented; enabled, both
// checksums, the segment sizes and bkp_obj=0 are the same for every target.
std::string TargetSection(const NewTarget &t)
{
    std::string tid = std::to_string(t.tid);
    return "[iSCSI_T" + tid + "]\n\tauthen=" + t.authen + "\n\tmax_sessions=" + std::to_string(t.maxSessions) +
           "\n\ttid=" + tid +
           "\n\tdata_chksum=no\n\trecv_seg_bytes=131072\n\tenabled=yes\n\tmutual_password=" + t.mutualPassword +
           "\n\tusername=" + t.user + "\n\tmutual=" + t.mutual + "\n\tiqn=" + t.iqn +
           "\n\tmutual_username=" + t.mutualUser + "\n\tname=" + t.name +
           "\n\thdr_chksum=yes\n\tsend_seg_bytes=262144\n\tbkp_obj=0\n\tpassword=" + t.password + "\n";
}

std::string LunSection(const NewTarget &t)
{
    std::string tid = std::to_string(t.tid);
    // pre_alloc follows preAlloc; rootpath may be empty, as for tid 256, and the LUN is named by
    // the target's iqn.
    return "[iSCSI_L" + tid + "]\n\tlid=" + tid + "\n\tpre_alloc=" + (t.preAlloc ? "yes" : "no") +
           "\n\trootpath=" + t.path + "\n\tbytes=10737418240\n\tname=" + t.iqn + "\n\tvaai_support=no\n\tbkp_obj=0\n";
}

std::string MappingSection(const NewTarget &t)
{
    std::string tid = std::to_string(t.tid);
    // lun is the number the mapping exposes: 3 for target one from its old lun=3, otherwise 0.
    return "[iSCSI_MAP_T" + tid + "_L" + tid + "]\n\tlid=" + tid + "\n\ttid=" + tid +
           "\n\tlun=" + std::to_string(t.lun) + "\n";
}

const std::string kDefaultAcl = "iqn.2000-01.com.quorvane:default.acl";

std::string AclSection(const NewTarget &t)
{
    // Every target gets one access entry, keyed by its tid and the default ACL name, all with the
    // same authority value.
    return "[iSCSI_ACL_T" + std::to_string(t.tid) + "_" + kDefaultAcl + "]\n\tauthority=3\n";
}

// The four files holding the targets, as a tree. Each file is written
// through its writer's first add, which starts it with an empty line.
std::string NewIscsiFiles(const std::vector<NewTarget> &targets)
{
    std::string tree;
    // Pairs each new file with its mode and the function that writes one target's section into it.
    struct File {
        const char *path;
        const char *mode;
        std::string (*section)(const NewTarget &);
    };
    // Order target, LUN, mapping, ACL; each header is followed by an empty line, then every
    // target's section in the order given, so an empty vector yields four files holding only that
    // empty line.
    for (const File &f : {File{"/usr/qorv/etc/iscsi_target.conf", "0600", TargetSection},
                          File{"/usr/qorv/etc/iscsi_lun.conf", "0644", LunSection},
                          File{"/usr/qorv/etc/iscsi_mapping.conf", "0644", MappingSection},
                          File{"/usr/qorv/etc/iscsi_acl.conf", "0644", AclSection}}) {
        tree += std::string("@@ file ") + f.path + " " + f.mode + "\n\n";
        for (const NewTarget &t : targets) {
            tree += f.section(t);
        }
    }
    return tree;
}

} // namespace

TEST(FileServiceMigrations, OldIscsiTargetsBecomeTargetsLunsAndMappings)
{
    // max_iscsitrgs caps the targets: 8 leaves room for all three. The second case sets 1: target
    // one is written, the second's name index 2 exceeds the cap, the updater exits 255, and as
    // that expected tree has no move of iscsitrg.conf, the old file stays in place.
    const std::string old = "@@ keys /etc/qorvinfo.conf\nmax_iscsitrgs=\"8\"\n@@ file /etc/iscsitrg.conf 0600\n";
    const std::string iqn1 = "iqn.2000-01.com.quorvane:nas.one", iqn2 = "iqn.2000-01.com.quorvane:nas.two",
                      iqn3 = "iqn.2000-01.com.quorvane:nas.three";
    // tid 256 is accepted while the third case rejects 0 and 257, so accepted tids run from 1 to
    // 256. Target three also has an empty rootpath and still migrates.
    const std::string targets =
        OldTarget("t1", "1", iqn1, "/volume1/iscsi/one.img", kChap, "lun=3\nmax_sessions=4\npre_alloc=yes\n") +
        OldTarget("t2", "2", iqn2, "/dev/md3", kMutual) + OldTarget("t3", "256", iqn3, "", kNoAuth);
    // Its extras give maxSessions 4, lun 3 and preAlloc, and its image path under /volume1 makes
    // it a file LUN.
    const NewTarget one{.tid = 1,
                        .name = "Target-1",
                        .iqn = iqn1,
                        .maxSessions = 4,
                        .lun = 3,
                        .preAlloc = true,
                        .path = "/volume1/iscsi/one.img"};
    const NewTarget two{.tid = 2,
                        .name = "Target-2",
                        .iqn = iqn2,
                        .mutual = "yes",
                        .mutualUser = "initiator",
                        .mutualPassword = "mutualsecret1",
                        .path = "/dev/md3"};
    const NewTarget three{
        .tid = 256, .name = "Target-3", .iqn = iqn3, .authen = "no", .user = "", .password = "", .path = ""};
    // On success the old file is kept as iscsitrg.conf.bak unchanged, and neither password may
    // reach the log. In the third case a path under /mnt, tid 0 and tid 257 are logged and skipped
    // while tid 9 migrates. In the fourth, a folder at iscsi_lun.conf makes the LUN add fail;
    // target and ACL files keep only their empty line, no mapping file appears and the row still
    // logs 0. In the fifth the new files exist, so nothing changes.
    fixture::CheckMigrationCases({
        {.name = "a file LUN with CHAP, a block LUN with mutual CHAP, a device without path and no CHAP",
         .build = 1244,
         .old = old + targets,
         .expected = "@@ absent /etc/iscsitrg.conf\n@@ file /etc/iscsitrg.conf.bak 0600\n" + targets +
                     NewIscsiFiles({one, two, three}),
         .logged = {"UpdateMigrateISCSIConf, err=0"},
         .notLogged = {"chapsecret12", "mutualsecret1"}},
        {.name = "one target allowed: the second finds its name taken, the row fails, the first stays",
         .build = 1244,
         .old = "@@ keys /etc/qorvinfo.conf\nmax_iscsitrgs=\"1\"\n@@ file /etc/iscsitrg.conf 0600\n" + targets,
         .expected = NewIscsiFiles({one}),
         .exitCode = 255,
         .logged = {"Failed to generate Target Name for " + iqn2 +
                        " in /etc/iscsitrg.conf, targetNameIndex:2 exceed max_targets:1",
                    "UpdateMigrateISCSIConf, err=-1"}},
        {.name = "tid 0, tid 257 and a foreign path are skipped; the file still moves",
         .build = 1244,
         .old = old + OldTarget("a", "0", "iqn.x:zero", "/dev/md2") + OldTarget("b", "257", "iqn.x:big", "/dev/md2") +
                OldTarget("c", "7", "iqn.x:foreign", "/mnt/usb/lun.img") + OldTarget("d", "9", iqn2, "/dev/md3"),
         .expected = "@@ absent /etc/iscsitrg.conf\n@@ file /etc/iscsitrg.conf.bak 0600\n" +
                     OldTarget("a", "0", "iqn.x:zero", "/dev/md2") + OldTarget("b", "257", "iqn.x:big", "/dev/md2") +
                     OldTarget("c", "7", "iqn.x:foreign", "/mnt/usb/lun.img") + OldTarget("d", "9", iqn2, "/dev/md3") +
                     NewIscsiFiles({{.tid = 9, .name = "Target-1", .iqn = iqn2, .path = "/dev/md3"}}),
         .logged = {"Failed, In-Valid tid 0, for iqn.x:zero in /etc/iscsitrg.conf", "In-Valid tid 257",
                    "unknown device type: [/mnt/usb/lun.img]"}},
        {.name = "a LUN that cannot be added takes its target and access entry back; the old file stays",
         .build = 1244,
         .old = old + OldTarget("t1", "1", iqn1, "/dev/md3") + "@@ dir /usr/qorv/etc/iscsi_lun.conf\n",
         .expected = "@@ file /usr/qorv/etc/iscsi_target.conf 0600\n\n@@ file /usr/qorv/etc/iscsi_acl.conf 0644\n\n",
         .logged = {"Failed to Update lun lid:1 name:" + iqn1, "UpdateMigrateISCSIConf, err=0"},
         .notLogged = {"Failed to RollBack"}},
        {.name = "the new files exist: nothing to convert",
         .build = 1244,
         .old = old + targets + NewIscsiFiles({one}),
         .logged = {"UpdateMigrateISCSIConf, err=0"}},
    });
}
