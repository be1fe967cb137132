// Share delete: per-name results, kept and removed data, the settings that
// follow a deleted share, the hooks, and a delete whose dump fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_plugin.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qlib_mresult.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

namespace
{

// Three shares on one 16-unit volume, with a file in "photo" and in "video" so that keeping or
// cleaning data shows on disk, and a recording "share_delete" hook.
void LayOutShareDeleteUnit(const std::map<std::string, std::string> &info = {},
                           const std::map<std::string, std::string> &defaults = {})
{
    fixture::LayOutShareVolumes(fixture::SmbGlobal() + fixture::ShareSection("public", "/volume1/public") +
                                    fixture::ShareSection("photo", "/volume1/photo") +
                                    fixture::ShareSection("video", "/volume1/video"),
                                {{"/volume1", 16}}, info, defaults);
    fixture::MakeDirs("/volume1/public");
    fixture::WriteFile("/volume1/photo/a.jpg", "jpeg");
    fixture::WriteFile("/volume1/video/b.mkv", "movie");
    fixture::Hook hook;
    hook.answer = "2.0";
    fixture::PluginHook("share_delete", "recorder", hook);
}

// Owns one multi-result, allocating it on construction and freeing it on destruction; Codes copies
// its nItems per-name core errors in the order the names were passed.
struct Result {
    PQLIBMRESULT p = QLIBCMResultAlloc();
    ~Result() { QLIBCMResultFree(p); }
    std::vector<int> Codes() const { return std::vector<int>(p->coreError, p->coreError + p->nItems); }
};

// True only when the lookup returns 0, i.e. the share is still in the database.
bool Exists(const std::string &name)
{
    PQORVSHARE p = nullptr;
    int ret = QORVShareGet(name.c_str(), &p);
    QORVShareFree(p);
    return ret == 0;
}

// One unknown name does not stop the batch: its slot gets 0x1400 while "photo" is deleted, and
// with the third argument 0 its folder and file stay on disk.
TEST(ShareDelete, MissingNameBesideARealOne)
{
    LayOutShareDeleteUnit();
    Result r;
    const char *names[] = {"nosuch", "photo"};
    ASSERT_EQ(QORVShareDelete(names, 2, 0, &r.p), 0);
    EXPECT_EQ(r.Codes(), (std::vector<int>{0x1400, 0}));
    EXPECT_FALSE(Exists("photo"));
    EXPECT_TRUE(Exists("video"));
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/a.jpg"), "jpeg") << "kept without clean data";
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_FALSE(tp.sections.count("photo"));
    EXPECT_TRUE(tp.sections.count("video"));

    // The hook runs before and after the delete, numbering names from 1; the unknown name already
    // carries its final code and an empty path, while "photo" shows 0x2A00 before the delete and
    // 0x0000 after it.
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].env["NITEMS"], "2");
    EXPECT_EQ(runs[0].env["CLEAN_DATA"], "0");
    EXPECT_EQ(runs[0].env["SHARE_NAME_1"], "nosuch");
    EXPECT_EQ(runs[0].env["SHARE_PATH_1"], "");
    EXPECT_EQ(runs[0].env["SHARE_OP_RESULT_1"], "0x1400");
    EXPECT_EQ(runs[0].env["SHARE_NAME_2"], "photo");
    EXPECT_EQ(runs[0].env["SHARE_PATH_2"], "/volume1/photo");
    EXPECT_EQ(runs[0].env["SHARE_OP_RESULT_2"], "0x2A00");
    EXPECT_EQ(runs[0].env["RESULT"], "0");
    EXPECT_EQ(runs[1].env["SHARE_OP_RESULT_2"], "0x0000");
    EXPECT_EQ(runs[1].env["RESULT"], "0");
}

// When every name fails the call returns -1 and runs no hook; a count of 0 returns 0, and a null
// name array fails with 0x0D00.
TEST(ShareDelete, OnlyMissingNamesRunNoHook)
{
    LayOutShareDeleteUnit();
    Result r;
    const char *names[] = {"nosuch", ""};
    EXPECT_EQ(QORVShareDelete(names, 2, 1, &r.p), -1);
    EXPECT_EQ(r.Codes(), (std::vector<int>{0x1400, 0x0D00}));
    EXPECT_TRUE(fixture::HookRuns().empty());
    EXPECT_EQ(QORVShareDelete(names, 0, 1, &r.p), 0);
    EXPECT_EQ(QORVShareDelete(nullptr, 1, 1, &r.p), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

// With cleaning on, the share folders are removed and nothing is left behind under /volume1/@tmp;
// the untouched share stays.
TEST(ShareDelete, CleanDataRemovesTheFolders)
{
    LayOutShareDeleteUnit();
    Result r;
    const char *names[] = {"photo", "video"};
    ASSERT_EQ(QORVShareDelete(names, 2, 1, &r.p), 0);
    EXPECT_EQ(r.Codes(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(fixture::Exists("/volume1/photo"));
    EXPECT_FALSE(fixture::Exists("/volume1/video"));
    EXPECT_EQ(fixture::Run({"/bin/ls", "-A", "/volume1/@tmp"}).out, "") << "the moved-aside folders are gone";
    EXPECT_TRUE(Exists("public"));
}

// A directory at the temp path makes the configuration dump fail; both names then report 0x2A00,
// the call returns -1 and the files in both folders are intact despite cleaning being on.
TEST(ShareDelete, FailedDumpBringsTheSharesBackWhole)
{
    LayOutShareDeleteUnit();
    fixture::MakeDirs("/usr/qorv/etc/smb.conf.tmp"); // the dump cannot write its file
    Result r;
    const char *names[] = {"photo", "video"};
    EXPECT_EQ(QORVShareDelete(names, 2, 1, &r.p), -1);
    EXPECT_EQ(r.Codes(), (std::vector<int>{0x2A00, 0x2A00}));
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/a.jpg"), "jpeg");
    EXPECT_EQ(fixture::ReadFile("/volume1/video/b.mkv"), "movie");
    fixture::RemoveTree("/usr/qorv/etc/smb.conf.tmp");
    EXPECT_TRUE(Exists("photo")) << "the stale database is rebuilt from the unchanged file";
    EXPECT_TRUE(Exists("video"));
}

// Deleting the share named by these settings empties the FTP root and sets its chroot to "no",
// moves the USB copy folder to "public" and empties the Time Machine share; the FTP root is
// matched although stored in capitals.
TEST(ShareDelete, SettingsFollowTheDeletedShare)
{
    LayOutShareDeleteUnit({{"ftpanonymousroot", "PHOTO"},
                           {"ftpanonymouschroot", "yes"},
                           {"usbcopyfolder", "photo"},
                           {"time_machine_share", "photo"}},
                          {{"usbcopy", "yes"}});
    fixture::EventDaemon();
    Result r;
    const char *names[] = {"photo"};
    ASSERT_EQ(QORVShareDelete(names, 1, 0, &r.p), 0);
    EXPECT_EQ(fixture::InfoKey("ftpanonymousroot"), "");
    EXPECT_EQ(fixture::InfoKey("ftpanonymouschroot"), "no");
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "public");
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "");
}

// When the share deleted is "public" itself, the USB copy folder is emptied.
TEST(ShareDelete, DeletingTheDefaultDestinationClearsIt)
{
    LayOutShareDeleteUnit({{"usbcopyfolder", "public"}}, {{"usbcopy", "yes"}});
    Result r;
    const char *names[] = {"public"};
    ASSERT_EQ(QORVShareDelete(names, 1, 0, &r.p), 0);
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "");
}

// After deleting "usbshare1" and "photo", the right map no longer has the "usbshare1" section but
// still has the "photo" one.
TEST(ShareDelete, ExternalShareLeavesTheRightMap)
{
    LayOutShareDeleteUnit();
    fixture::WriteFile("/usr/qorv/etc/share_right.map", "[usbshare1]\n\tpath=/volumeUSB1/usbshare\n"
                                                        "[photo]\n\tpath=/volume1/photo\n");
    fixture::WriteSmbConf(fixture::ReadFile("/usr/qorv/etc/smb.conf") +
                          fixture::ShareSection("usbshare1", "/volumeUSB1/usbshare"));
    Result r;
    const char *names[] = {"usbshare1", "photo"};
    ASSERT_EQ(QORVShareDelete(names, 2, 0, &r.p), 0);
    std::string map = fixture::ReadFile("/usr/qorv/etc/share_right.map");
    EXPECT_EQ(map.find("[usbshare1]"), std::string::npos) << map;
    EXPECT_NE(map.find("[photo]"), std::string::npos) << map;
}

} // namespace
