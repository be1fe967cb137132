// The per-share recycle bin and the conversion of the old global switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_plugin.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "fixture_tree.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

namespace
{

// Looks a share up by name and returns its status bits, recording a test failure naming the share
// when the lookup does not return 0.
uint32_t StatusOf(const std::string &name)
{
    PQORVSHARE p = nullptr;
    EXPECT_EQ(QORVShareGet(name.c_str(), &p), 0) << name;
    // A lookup that leaves no record yields 0, so every flag check on it reads as off instead of
    // dereferencing null.
    uint32_t status = p ? p->status : 0;
    QORVShareFree(p);
    return status;
}

// Builds a unit with "public" and "photo" on /volume1 and, when brokenShare is set, a third share
// "gone" on /volume2, which is never laid out, so converting it must fail.
void LayOutRecycleBinUnit(const std::string &flag, bool brokenShare = false)
{
    std::string conf = fixture::SmbGlobal() + fixture::ShareSection("public", "/volume1/public") +
                       fixture::ShareSection("photo", "/volume1/photo");
    if (brokenShare) {
        conf += fixture::ShareSection("gone", "/volume2/gone");
    }
    std::map<std::string, std::string> info;
    // An empty flag leaves the old key out of the info file altogether, giving a unit that starts
    // with no global switch.
    if (!flag.empty()) {
        info["cifs_recycle_bin_enabled"] = flag;
    }
    // Only /volume1 is given as a volume, which is what makes a share under /volume2
    // unconvertible.
    fixture::LayOutShareVolumes(conf, {{"/volume1"}}, info);
    fixture::MakeDirs("/volume1/public");
    fixture::MakeDirs("/volume1/photo");
}

// The old switch is matched without regard to case, so "YES" converts both shares, sets the
// home-share switch to "yes" and drops the old key, and the rewritten smb.conf must still pass
// testparm.
TEST(ShareRecycleBinUpgrade, YesInCapitalsSwitchesEveryShare)
{
    LayOutRecycleBinUnit("YES");
    ASSERT_EQ(QORVShareRecycleBinUpgrade(), 0) << std::hex << QLIBCErrGet();
    EXPECT_TRUE(StatusOf("public") & QORV_SHARE_STATUS_RECYCLE);
    EXPECT_TRUE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "yes");
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), "<absent>");
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.exitCode, 0);
}

// With the switch off the conversion touches no share: smb.conf stays byte for byte as before and
// the home-share key is not created.
TEST(ShareRecycleBinUpgrade, NoRemovesTheKeyOnly)
{
    LayOutRecycleBinUnit("no");
    std::string before = fixture::ReadFile("/usr/qorv/etc/smb.conf");
    ASSERT_EQ(QORVShareRecycleBinUpgrade(), 0);
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), "<absent>");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf"), before);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "<absent>");
}

// One share that cannot be converted makes the whole upgrade return -1 and leaves the old key in
// the info file.
TEST(ShareRecycleBinUpgrade, AFailingShareKeepsTheKey)
{
    LayOutRecycleBinUnit("yes", true); // "gone" lies on a volume that is not mounted
    EXPECT_EQ(QORVShareRecycleBinUpgrade(), -1);
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), "yes");
}

// The conversion as it was first built: one whole share set per share, in
// the order the shares are listed. The one-pass upgrade must leave what
// this leaves.
int OneShareSetPerShare()
{
    // The list is allocated with 1024 as its starting size and handed to the enumeration by
    // address; a failed allocation or enumeration frees it and fails.
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    if (!psl || QORVShareEnum(&psl, QORV_SHARE_ENUM_ALL) < 0) {
        QLIBCSzListFree(psl);
        return -1;
    }
    // Home goes first, then each share in enumeration order; the loop condition stops at the first
    // nonzero result, so shares after a failing one are never set.
    int ret = QORVShareRecycleStatusSet("home", 1);
    for (uint32_t i = 0; ret == 0 && i < psl->nItem; ++i) {
        ret = QORVShareRecycleStatusSet(QLIBCSzListGet(psl, static_cast<int>(i)), 1);
    }
    QLIBCSzListFree(psl);
    if (ret != 0) {
        return -1;
    }
    // The old key is removed only after every share succeeded, which is the behaviour the
    // failing-share tests expect from the one-pass upgrade too.
    QLIBCFileRemoveKey(QLIB_INFO_FILE, "cifs_recycle_bin_enabled");
    return 0;
}

// What a conversion leaves: its result, the files it writes and the share
// database (without the configuration's time, which is the clock's), and
// the hook runs it made.
struct Outcome {
    int result = 0;
    // Read straight after the conversion, so it holds the code the conversion left, or 0 if it set
    // none.
    int err = 0;
    std::string smbConf;
    std::string rightMap;
    std::string info;
    // Key/value pairs of the share database with every key starting "#QORV@SYNC@TIME" left out, so
    // two runs at different times compare equal.
    std::vector<std::pair<std::string, std::string>> records;
    // Only the hook runs made during this conversion, not earlier ones in the same process.
    std::vector<fixture::HookRun> runs;
};

// Counts the hook runs already recorded, clears the error record so err belongs to this call
// alone, runs the conversion, then snapshots the three files, the filtered database and the runs
// added since the count.
Outcome Convert(int (*convert)())
{
    const size_t cRunsBefore = fixture::HookRuns().size();
    Outcome o;
    QLIBCErrSetCode(0);
    o.result = convert();
    o.err = QLIBCErrGet();
    o.smbConf = fixture::ReadFile("/usr/qorv/etc/smb.conf");
    o.rightMap = fixture::ReadFile("/usr/qorv/etc/share_right.map");
    o.info = fixture::ReadFile("/etc/qorvinfo.conf");
    for (const auto &record : fixture::ShareDbRecords()) {
        // rfind with start position 0 can only match at position 0, so this is a prefix test: a
        // key equal to or beginning with the sync-time name is dropped.
        if (record.first.rfind("#QORV@SYNC@TIME", 0) != 0) {
            o.records.push_back(record);
        }
    }
    auto runs = fixture::HookRuns();
    // The min keeps the slice start within the list if it has become shorter than the earlier
    // count; otherwise begin() plus the count could pass end().
    o.runs.assign(runs.begin() + static_cast<long>(std::min(cRunsBefore, runs.size())), runs.end());
    return o;
}

// Turns each run into one string of its name, its arguments and its NAME=value environment pairs,
// then sorts the strings, so two run lists compare equal when they hold the same runs in any
// order.
std::vector<std::string> RunKeys(const std::vector<fixture::HookRun> &runs)
{
    std::vector<std::string> keys;
    for (const auto &run : runs) {
        std::string key = run.name;
        for (const auto &arg : run.args) {
            key += " " + arg;
        }
        for (const auto &[name, value] : run.env) {
            key += " " + name + "=" + value;
        }
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Runs both conversions on the same unit: every share converts, or the
// share "mmm", listed in the middle, lies on a volume that is not mounted.
void CheckOnePassAgainstOneShareSetPerShare(bool blMiddleFails)
{
    // The shares cover a quoted comment, read, write and invalid user lists, a file index setting,
    // one that already has the recycle bin enabled and a hidden one, so each kind of section must
    // be rewritten identically by both conversions.
    std::string conf = fixture::SmbGlobal() + fixture::ShareSection("public", "/volume1/public") +
                       fixture::ShareSection("Docs", "/volume1/Docs",
                                             "\tcomment=\"Team \"docs\"\"\n\tread list=alice,@sales\n"
                                             "\twrite list=admin,bob\n\tinvalid users=guest\n") +
                       fixture::ShareSection("photo", "/volume1/photo") +
                       fixture::ShareSection("idx", "/volume1/idx", "\tfileindex=yes\n") +
                       fixture::ShareSection("Backup", "/volume1/Backup", "\tenable recycle bin=yes\n") +
                       fixture::ShareSection("zzz", "/volume1/zzz", "\tbrowseable=no\n");
    // "mmm" gets a section but its /volume2 is never laid out and no folder is made for it.
    if (blMiddleFails) {
        conf += fixture::ShareSection("mmm", "/volume2/mmm");
    }
    // Settings that name shares, in other letter case where a share
    // set writes the share's own spelling back; no default share yet.
    fixture::LayOutShareVolumes(conf, {{"/volume1"}},
                                {{"cifs_recycle_bin_enabled", "yes"},
                                 {"ftpanonymousroot", "DOCS"},
                                 {"time_machine_share", "backup"},
                                 {"usbcopyfolder", "zzz"}},
                                {{"usbcopy", "yes"}});
    for (const char *folder : {"public", "Docs", "photo", "idx", "Backup", "zzz"}) {
        fixture::MakeDirs(std::string("/volume1/") + folder);
    }
    fixture::BiosCapability(1); // the right map keeps every share
    fixture::Hook hook;
    hook.answer = "2.0";
    fixture::PluginHook("share_set", "recorder", hook);
    // The snapshot lets both conversions start from the same files and folders.
    fixture::Tree before = fixture::SnapshotTree();

    Outcome perShare = Convert(OneShareSetPerShare);
    // Restoring the tree and deleting the share database makes the one-pass run rebuild its
    // database from the restored files instead of reusing what the per-share run left.
    fixture::RestoreTree(before);
    fixture::RemoveShareDb();
    Outcome onePass = Convert(QORVShareRecycleBinUpgrade);

    EXPECT_EQ(onePass.result, perShare.result);
    if (perShare.result != 0) {
        EXPECT_EQ(onePass.err, perShare.err); // success leaves the record as it was
    }
    // Besides matching each other, the results must be 0 for a full unit and -1 when "mmm" is
    // present.
    EXPECT_EQ(onePass.result, blMiddleFails ? -1 : 0);
    EXPECT_EQ(onePass.smbConf, perShare.smbConf) << fixture::TextDifference(onePass.smbConf, perShare.smbConf);
    EXPECT_EQ(onePass.rightMap, perShare.rightMap) << fixture::TextDifference(onePass.rightMap, perShare.rightMap);
    EXPECT_EQ(onePass.info, perShare.info) << fixture::TextDifference(onePass.info, perShare.info);
    EXPECT_EQ(onePass.records, perShare.records);
    EXPECT_NE(onePass.smbConf.find("[zzz]\n"), std::string::npos);
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), blMiddleFails ? "yes" : "<absent>");

    // Every share that changed was told to its hooks once before the
    // pass and once after it, each time as its own share set tells it;
    // no "--post" ran before the last "--pre".
    EXPECT_EQ(RunKeys(onePass.runs), RunKeys(perShare.runs));
    // Without the failing share there are 12 runs, six --pre then six --post; with it 6, three of
    // each, as the half-count check below requires.
    EXPECT_EQ(onePass.runs.size(), blMiddleFails ? 6u : 12u);
    size_t cPre = 0;
    // Each --pre must appear at an index equal to the number of --pre runs seen before it, so all
    // of them form a leading block; for pre, pre, post, pre the last one sits at index 3 while
    // cPre is 2, and the check fails.
    for (size_t i = 0; i < onePass.runs.size(); ++i) {
        if (onePass.runs[i].args == std::vector<std::string>{"--pre"}) {
            EXPECT_EQ(cPre, i) << "a --pre after a --post";
            ++cPre;
        }
    }
    // With the --pre runs counted and in front, this makes the remaining half the runs that follow
    // them.
    EXPECT_EQ(cPre * 2, onePass.runs.size());

    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.exitCode, 0);
    EXPECT_TRUE(tp.complaints.empty()) << tp.err;
    // The hidden share "zzz" must still be a section of its own after the rewrite.
    EXPECT_EQ(tp.sections.count("zzz"), 1u);
}

TEST(ShareRecycleBinUpgrade, OnePassLeavesWhatOneShareSetPerShareLeaves)
{
    CheckOnePassAgainstOneShareSetPerShare(false);
}

TEST(ShareRecycleBinUpgrade, OnePassStopsAtAFailingShareAsOneShareSetPerShareDoes)
{
    CheckOnePassAgainstOneShareSetPerShare(true);
}

// "HOME" and "home" both address the home-share switch, which lives only in the info file as "yes"
// or "no"; smb.conf is left untouched, and a null name fails with 0x0D00.
TEST(ShareRecycleStatus, HomeTouchesNoShare)
{
    LayOutRecycleBinUnit("");
    std::string before = fixture::ReadFile("/usr/qorv/etc/smb.conf");
    ASSERT_EQ(QORVShareRecycleStatusSet("HOME", 1), 0);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "yes");
    ASSERT_EQ(QORVShareRecycleStatusSet("home", 0), 0);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "no");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf"), before);
    EXPECT_EQ(QORVShareRecycleStatusSet(nullptr, 1), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

// Value 1 sets the recycle flag and 2 clears it here; the admin-only flag is set and cleared
// separately, "home" accepts admin-only without error, and an unknown share fails with 0x1400.
TEST(ShareRecycleStatus, OnOffAndAdminOnly)
{
    LayOutRecycleBinUnit("");
    ASSERT_EQ(QORVShareRecycleStatusSet("photo", 1), 0);
    EXPECT_TRUE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE);
    ASSERT_EQ(QORVShareRecycleStatusSet("photo", 2), 0);
    EXPECT_FALSE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE);
    ASSERT_EQ(QORVShareRecycleAdminOnlySet("photo", 1), 0);
    EXPECT_TRUE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE_ADMIN);
    ASSERT_EQ(QORVShareRecycleAdminOnlySet("photo", 0), 0);
    EXPECT_FALSE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE_ADMIN);
    EXPECT_EQ(QORVShareRecycleAdminOnlySet("home", 1), 0);
    EXPECT_EQ(QORVShareRecycleStatusSet("nosuch", 1), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1400);
}

} // namespace
