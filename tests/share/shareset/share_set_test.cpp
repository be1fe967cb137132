// Share set on real tmpfs volumes: creation, rename, moves within and
// across volumes, the settings that follow a share, the hooks' view, and
// what a failure at each step leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "fixture_plugin.h"
#include "fixture_service.h"
#include "fixture_share.h"
#include "fixture_shareenc.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_shareenc.h"
#include "qorv_shareset.h"

namespace
{

// Both shares sit on /volume1, leaving /volume2 empty as a move target.
std::string Conf()
{
    return fixture::SmbGlobal() + fixture::ShareSection("public", "/volume1/public") +
           fixture::ShareSection("photo", "/volume1/photo");
}

// Two volumes, the second sized by vol2MiB so a copy can be made to run out of room; photo holds
// album/a.jpg in a subfolder so every move can be checked by reading it back.
void LayOutShareSetUnit(const std::map<std::string, std::string> &info = {},
                        const std::map<std::string, std::string> &defaults = {}, unsigned vol2MiB = 16)
{
    fixture::LayOutShareVolumes(Conf(), {{"/volume1", 16}, {"/volume2", vol2MiB}}, info, defaults);
    fixture::MakeDirs("/volume1/public");
    fixture::WriteFile("/volume1/photo/album/a.jpg", "jpeg");
    fixture::Hook hook;
    hook.answer = "2.0";
    fixture::PluginHook("share_set", "recorder", hook);
}

// Builds a share record from a name and a path with empty text fields, read-write and browseable;
// p stays null when QORVShareAlloc refuses the record, which the refusal cases test for.
struct Record {
    PQORVSHARE p = nullptr;
    Record(const std::string &name, const std::string &path, uint32_t status = 0)
    {
        QORVSHARE t{};
        t.szName = const_cast<char *>(name.c_str());
        t.szPath = const_cast<char *>(path.c_str());
        t.szComment = const_cast<char *>("");
        t.szInvalidUsers = const_cast<char *>("");
        t.szWriteList = const_cast<char *>("");
        t.szReadList = const_cast<char *>("");
        t.fType = QORV_SHARE_FTYPE_RW;
        t.fBrowseable = 1;
        t.status = status;
        p = QORVShareAlloc(&t);
    }
    // Takes over a record from elsewhere and frees it on destruction like one built here.
    explicit Record(PQORVSHARE share) : p(share) {}
    ~Record() { QORVShareFree(p); }
};

// Returns the stored record, or a Record with a null p when the lookup fails, freeing any partial
// result first.
Record Stored(const std::string &name)
{
    PQORVSHARE p = nullptr;
    if (QORVShareGet(name.c_str(), &p) != 0) {
        QORVShareFree(p);
        p = nullptr;
    }
    return Record(p);
}

// lstat keeps a symbolic link from being followed; the mask keeps permission, setuid, setgid and
// sticky bits, and a failed call is a test failure.
mode_t ModeOf(const std::string &path)
{
    struct stat st {
    };
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A new share creates its folder with mode 0777, adds a section testparm accepts without
// disturbing "photo", and runs the hook --pre then --post with the same share fields and no
// ORIGIN_ ones.
TEST(ShareSetCreate, FolderSectionMapAndHooks)
{
    LayOutShareSetUnit();
    fixture::SyscallAnswer(413, -1, 0);
    Record rec("docs", "/volume2/docs");
    ASSERT_EQ(QORVShareSet(nullptr, rec.p, nullptr), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(ModeOf("/volume2/docs") & 0777, 0777u);
    auto calls = fixture::SyscallCalls(413);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(" -1 2"), std::string::npos) << calls[0];

    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.exitCode, 0) << tp.err;
    EXPECT_TRUE(tp.complaints.empty());
    ASSERT_TRUE(tp.sections.count("docs"));
    EXPECT_EQ(tp.sections["docs"]["path"], "/volume2/docs");
    EXPECT_TRUE(tp.sections.count("photo"));

    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].args, std::vector<std::string>{"--pre"});
    EXPECT_EQ(runs[1].args, std::vector<std::string>{"--post"});
    for (auto &run : runs) {
        EXPECT_EQ(run.env["SHARE_NAME"], "docs");
        EXPECT_EQ(run.env["SHARE_PATH"], "/volume2/docs");
        EXPECT_EQ(run.env["SHARE_STATUS"], "normal");
        EXPECT_EQ(run.env["RESULT"], "0");
        EXPECT_FALSE(run.env.count("ORIGIN_SHARE_NAME"));
    }

    // Creating the same name a second time fails with 0x1300, and the hook's last run reports
    // RESULT -1.
    EXPECT_EQ(QORVShareSet(nullptr, rec.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1300);
    EXPECT_EQ(fixture::HookRuns().back().env["RESULT"], "-1");
}

// A plain file at the share path is replaced by a folder; a symbolic link to a tree outside is
// replaced by a real folder while the tree it pointed to keeps its content.
TEST(ShareSetCreate, ReplacesAFileOrLinkNeverATreeOutside)
{
    LayOutShareSetUnit();
    fixture::WriteFile("/volume1/notes", "a file in the way");
    Record file("notes", "/volume1/notes");
    ASSERT_EQ(QORVShareSet(nullptr, file.p, nullptr), 0);
    EXPECT_EQ(QORVShareCheckFolderState("/volume1/notes"), 1);

    fixture::WriteFile("/tmp/outside/keep", "x");
    ASSERT_EQ(symlink("/tmp/outside", "/volume1/linked"), 0);
    Record link("linked", "/volume1/linked");
    ASSERT_EQ(QORVShareSet(nullptr, link.p, nullptr), 0);
    struct stat st {
    };
    ASSERT_EQ(lstat("/volume1/linked", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(fixture::Exists("/tmp/outside/keep"));
}

TEST(ShareSetCreate, RefusedBeforeAnythingRuns)
{
    LayOutShareSetUnit();
    fixture::WriteFile("/etc/keep.conf", "x");
    const struct {
        const char *name;
        const char *path;
        int err;
    } cases[] = {
        {"etc", "/volume1/../etc", 0x0D00}, {"vol", "/volume1", 0x0D00},          {"dot", "/volume1/./x", 0x0D00},
        {"outside", "/tmp/x", 0x0D00},      {"bad/name", "/volume1/bad", 0x1200},
    };
    for (const auto &c : cases) {
        Record rec(c.name, c.path);
        if (!rec.p) {
            continue; // the record itself refuses it
        }
        EXPECT_EQ(QORVShareSet(nullptr, rec.p, nullptr), -1) << c.path;
        EXPECT_EQ(QLIBCErrGet(), c.err) << c.path;
    }
    // None of the refused records ran a hook or touched the file under /etc.
    EXPECT_TRUE(fixture::HookRuns().empty());
    EXPECT_TRUE(fixture::Exists("/etc/keep.conf"));
    // A null record fails with 0x0D00 as well.
    EXPECT_EQ(QORVShareSet(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(ShareSet, ATextThatWouldEndItsLineIsRefusedAndNothingWritten)
{
    LayOutShareSetUnit();
    const std::string conf = fixture::ReadFile("/usr/qorv/etc/smb.conf");
    // Each hostile text is tried in each field, once creating "docs" and once changing "public".
    for (const char *szOld : {static_cast<const char *>(nullptr), "public"}) {
        for (const auto &c : fixture::HostileShareTexts()) {
            SCOPED_TRACE(std::string(c.label) + (szOld ? " (change)" : " (creation)"));
            std::string fields[6] = {
                szOld ? szOld : "docs", "", szOld ? "/volume1/public" : "/volume1/docs", "", "", ""};
            fields[c.field] = c.value;
            QORVSHARE t = fixture::ShareRecordOf(fields);
            EXPECT_EQ(QORVShareSet(szOld, &t, nullptr), -1);
            // A hostile name gives 0x1200, a hostile text in any other field 0x0D00, and smb.conf
            // is checked unchanged after every single attempt.
            EXPECT_EQ(QLIBCErrGet(), c.field == 0 ? 0x1200 : 0x0D00) << "the name rule, else a bad record";
            EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf"), conf);
        }
    }
    // After all the refusals no hook ran, no folder was made and testparm still reads "public"
    // with its old path and no "evil" section.
    EXPECT_TRUE(fixture::HookRuns().empty());
    EXPECT_FALSE(fixture::Exists("/volume1/docs"));
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.exitCode, 0) << tp.err;
    EXPECT_TRUE(tp.complaints.empty());
    EXPECT_EQ(tp.sections.count("evil"), 0u);
    EXPECT_EQ(tp.sections["public"]["path"], "/volume1/public");
}

// With no hook installed, setting the recycle flag on "public" forks no child process and the flag
// is stored.
TEST(ShareSet, WithoutAHookNoChildIsForked)
{
    fixture::LayOutShareVolumes(Conf(), {{"/volume1", 16}});
    fixture::MakeDirs("/volume1/public");
    Record pub = Stored("public");
    ASSERT_NE(pub.p, nullptr);
    pub.p->status |= QORV_SHARE_STATUS_RECYCLE;
    {
        fixture::ChildProbe probe;
        ASSERT_EQ(QORVShareSet("public", pub.p, nullptr), 0) << std::hex << QLIBCErrGet();
        EXPECT_FALSE(probe.Forked());
    }
    EXPECT_TRUE(Stored("public").p->status & QORV_SHARE_STATUS_RECYCLE);

    // A hook put in place afterwards runs at the next change, as before.
    fixture::Hook hook;
    hook.answer = "2.0";
    fixture::PluginHook("share_set", "late", hook);
    // The cast makes the complement be taken on an unsigned 32-bit value, matching the width of
    // status.
    pub.p->status &= ~static_cast<uint32_t>(QORV_SHARE_STATUS_RECYCLE);
    ASSERT_EQ(QORVShareSet("public", pub.p, nullptr), 0);
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].env["SHARE_NAME"], "public");
    EXPECT_EQ(runs[1].env["RESULT"], "0");
}

// A read-only volume fails with 0x8400; a path on a volume that does not exist fails and leaves no
// folder there.
TEST(ShareSetCreate, ReadOnlyOrMissingVolume)
{
    fixture::LayOutShareVolumes(Conf(), {{"/volume1", 16}, {"/volume2", 16, true}});
    Record ro("docs", "/volume2/docs");
    EXPECT_EQ(QORVShareSet(nullptr, ro.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x8400);
    Record missing("docs", "/volume5/docs");
    EXPECT_EQ(QORVShareSet(nullptr, missing.p, nullptr), -1);
    EXPECT_FALSE(fixture::Exists("/volume5/docs"));
}

// Renaming only in letter case keeps the data and replaces the section; renaming onto the existing
// "public" fails with 0x1300 and renaming an unknown share fails with 0x1400.
TEST(ShareSetChange, RenameInCaseAndOntoAnotherShare)
{
    LayOutShareSetUnit();
    Record up("PHOTO", "/volume1/photo");
    ASSERT_EQ(QORVShareSet("photo", up.p, nullptr), 0) << std::hex << QLIBCErrGet();
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_TRUE(tp.sections.count("PHOTO"));
    EXPECT_FALSE(tp.sections.count("photo"));
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");

    Record onto("public", "/volume1/photo");
    EXPECT_EQ(QORVShareSet("PHOTO", onto.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1300);
    Record gone("ghost", "/volume1/ghost");
    EXPECT_EQ(QORVShareSet("nosuch", gone.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1400);
}

// Renaming "photo" to "pics" on the same volume moves the folder and rewrites every setting and
// NFS export naming it, including the FTP root stored as "PHOTO"; the --pre run carries the old
// name, path and status as ORIGIN_ fields.
TEST(ShareSetChange, RenameWithinTheVolumeCarriesTheSettings)
{
    LayOutShareSetUnit({{"ftpanonymousroot", "PHOTO"},
                        {"defshare", "photo"},
                        {"usbcopyfolder", "photo"},
                        {"time_machine_share", "photo"}},
                       {{"usbcopy", "yes"}, {"supportNFS", "yes"}});
    fixture::WriteFile("/etc/exports", "/volume1/photo\t192.168.1.0/24(rw,sync,no_subtree_check)\n");
    fixture::ServiceTools();
    Record pics("pics", "/volume1/pics");
    ASSERT_EQ(QORVShareSet("photo", pics.p, nullptr), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(fixture::ReadFile("/volume1/pics/album/a.jpg"), "jpeg");
    EXPECT_FALSE(fixture::Exists("/volume1/photo"));
    EXPECT_EQ(fixture::InfoKey("ftpanonymousroot"), "pics");
    EXPECT_EQ(fixture::InfoKey("defshare"), "pics");
    EXPECT_EQ(fixture::InfoKey("usbcopyfolder"), "pics");
    EXPECT_EQ(fixture::InfoKey("time_machine_share"), "pics");
    EXPECT_NE(fixture::ReadFile("/etc/exports").find("/volume1/pics"), std::string::npos);
    EXPECT_EQ(fixture::ReadFile("/etc/exports").find("/volume1/photo"), std::string::npos);
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    ASSERT_TRUE(tp.sections.count("pics"));
    EXPECT_EQ(tp.sections["pics"]["path"], "/volume1/pics");
    auto runs = fixture::HookRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].env["ORIGIN_SHARE_NAME"], "photo");
    EXPECT_EQ(runs[0].env["ORIGIN_SHARE_PATH"], "/volume1/photo");
    EXPECT_EQ(runs[0].env["ORIGIN_SHARE_STATUS"], "normal");
    EXPECT_EQ(runs[1].env["SHARE_NAME"], "pics");
    EXPECT_EQ(runs[1].env["RESULT"], "0");
}

// An existing default share naming another share is kept.
TEST(ShareSetChange, DefaultShareKeptOrFilledIn)
{
    LayOutShareSetUnit({{"defshare", "public"}});
    Record rec("photo", "/volume1/photo");
    ASSERT_EQ(QORVShareSet("photo", rec.p, nullptr), 0);
    EXPECT_EQ(fixture::InfoKey("defshare"), "public");
}

// With no default share set, a change fills in "public".
TEST(ShareSetChange, AbsentDefaultShareBecomesPublic)
{
    LayOutShareSetUnit();
    Record rec("photo", "/volume1/photo");
    ASSERT_EQ(QORVShareSet("photo", rec.p, nullptr), 0);
    EXPECT_EQ(fixture::InfoKey("defshare"), "public");
}

// A move to /volume2 copies the data, removes the old folder and the /volume2/@tmp staging copy,
// and stores the share unblocked with no "forbidden" left in smb.conf.
TEST(ShareSetChange, MoveAcrossVolumes)
{
    LayOutShareSetUnit();
    Record moved("photo", "/volume2/photo");
    ASSERT_EQ(QORVShareSet("photo", moved.p, nullptr), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(fixture::ReadFile("/volume2/photo/album/a.jpg"), "jpeg");
    EXPECT_FALSE(fixture::Exists("/volume1/photo"));
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/photo"));
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_STREQ(s.p->szPath, "/volume2/photo");
    EXPECT_EQ(s.p->status & QORV_SHARE_STATUS_BLOCKED, 0u);
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf").find("forbidden"), std::string::npos);
}

TEST(ShareSetChange, FailedCopyLeavesTheShareAsItWas)
{
    // /volume2 has 1 MiB, while 3 << 20 = 3145728 bytes, so copying the 3 MiB file cannot fit.
    LayOutShareSetUnit({}, {}, 1);
    fixture::WriteFile("/volume1/photo/big", std::string(3 << 20, 'p'));
    Record moved("photo", "/volume2/photo");
    // The failed copy returns -1 with 0x3B00 and leaves the share at its old path, unblocked, with
    // no staging copy and RESULT -1 in the last hook run.
    EXPECT_EQ(QORVShareSet("photo", moved.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x3B00);
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_STREQ(s.p->szPath, "/volume1/photo");
    EXPECT_EQ(s.p->status & QORV_SHARE_STATUS_BLOCKED, 0u) << "stored back unblocked";
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf").find("forbidden"), std::string::npos);
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp/photo"));
    EXPECT_EQ(fixture::HookRuns().back().env["RESULT"], "-1");
}

TEST(ShareSetChange, FailedDumpLeavesTheFolderInPlace)
{
    LayOutShareSetUnit();
    // The dump fails, so the rename to "pics" must not happen: the folder stays as it was and,
    // once the blocker is gone, the database still has "photo" and no "pics".
    fixture::MakeDirs("/usr/qorv/etc/smb.conf.tmp"); // the dump cannot write its file
    Record pics("pics", "/volume1/pics");
    EXPECT_EQ(QORVShareSet("photo", pics.p, nullptr), -1);
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");
    EXPECT_FALSE(fixture::Exists("/volume1/pics"));
    fixture::RemoveTree("/usr/qorv/etc/smb.conf.tmp");
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_STREQ(s.p->szPath, "/volume1/photo");
    EXPECT_FALSE(Stored("pics").p);
}

// A non-empty "pics" folder makes the folder rename fail with 0x2800; both folders, the stored
// record and the smb.conf sections stay as they were.
TEST(ShareSetChange, FailedRenameLeavesTheShareAsItWas)
{
    LayOutShareSetUnit();
    fixture::WriteFile("/volume1/pics/other", "in the way"); // a rename onto it fails
    Record pics("pics", "/volume1/pics");
    EXPECT_EQ(QORVShareSet("photo", pics.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x2800);
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");
    EXPECT_EQ(fixture::ReadFile("/volume1/pics/other"), "in the way");
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_STREQ(s.p->szPath, "/volume1/photo");
    EXPECT_FALSE(Stored("pics").p);
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_TRUE(tp.sections.count("photo"));
    EXPECT_FALSE(tp.sections.count("pics"));
}

// An encrypted share renamed on its volume takes its encrypted store
// along; a store that cannot move fails the change, which would otherwise
// leave the share pointing at a store that is not there.
TEST(ShareSetChange, EncryptedStoreThatCannotMoveFailsTheRename)
{
    LayOutShareSetUnit();
    fixture::LayOutShareEncryption();
    // The key is saved for "vault" before the share is created, and creating it makes the
    // encrypted store /volume1/@vault@.
    fixture::MakeDirs(QORV_ENC_KEY_DIR, 0700);
    Record vault("vault", "/volume1/vault", QORV_SHARE_STATUS_ENCRYPTED);
    vault.p->cbEncKey = 32;
    QORVSHAREENCACTION save{};
    strcpy(save.szName, "vault");
    strcpy(save.szPassphrase, "open sesame");
    save.iKeyMode = QORV_ENC_KEY_PLAIN;
    save.nKeyBytes = 32;
    save.pShare = vault.p;
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &save), 0) << std::hex << QLIBCErrGet();
    ASSERT_EQ(QORVShareSet(nullptr, vault.p, nullptr), 0) << std::hex << QLIBCErrGet();
    ASSERT_TRUE(fixture::Exists("/volume1/@vault@"));
    fixture::WriteFile("/volume1/@vault@/data", "sealed");
    fixture::WriteFile("/volume1/@safe@/other", "in the way"); // the store cannot be renamed onto it

    Record safe("safe", "/volume1/safe", QORV_SHARE_STATUS_ENCRYPTED);
    safe.p->cbEncKey = 32;
    // The change fails with 0x2800 and leaves everything as before: the store and its data, the
    // "vault" folder, its key under the old name and the stored record.
    EXPECT_EQ(QORVShareSet("vault", safe.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x2800);
    EXPECT_EQ(fixture::ReadFile("/volume1/@vault@/data"), "sealed");
    EXPECT_TRUE(fixture::Exists("/volume1/vault"));
    EXPECT_FALSE(fixture::Exists("/volume1/safe"));
    EXPECT_TRUE(fixture::Exists(std::string(QORV_ENC_KEY_DIR) + "/vault"));
    Record s = Stored("vault");
    ASSERT_TRUE(s.p);
    EXPECT_STREQ(s.p->szPath, "/volume1/vault");
    EXPECT_FALSE(Stored("safe").p);
}

// A set that succeeds never clears the error record: the caller's code,
// or one a step that may fail left behind, is still there.
TEST(ShareSet, SuccessNeverClearsTheErrorRecord)
{
    LayOutShareSetUnit();
    Record docs("docs", "/volume1/docs");
    // A nonzero code planted before each successful set must still be nonzero afterwards, for a
    // creation and for a rename.
    QLIBCErrSetCode(0x7777);
    ASSERT_EQ(QORVShareSet(nullptr, docs.p, nullptr), 0);
    EXPECT_NE(QLIBCErrGet(), 0) << "creation";
    Record pics("pics", "/volume1/pics");
    QLIBCErrSetCode(0x7777);
    ASSERT_EQ(QORVShareSet("photo", pics.p, nullptr), 0);
    EXPECT_NE(QLIBCErrGet(), 0) << "change";
}

TEST(ShareSetChange, EncryptRefusesLongNamesBeforeMoving)
{
    LayOutShareSetUnit();
    // A 143-character file name makes encryption fail with 0xC300 before anything moves: the file
    // stays and the stored status keeps its low four bits at 0.
    std::string longName(143, 'n');
    fixture::WriteFile("/volume1/photo/" + longName, "x");
    Record enc("photo", "/volume1/photo", QORV_SHARE_STATUS_ENCRYPTED);
    EXPECT_EQ(QORVShareSet("photo", enc.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0xC300);
    EXPECT_TRUE(fixture::Exists("/volume1/photo/" + longName));
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_EQ(s.p->status & 0xF, 0u);
}

TEST(ShareSetChange, FailedEncryptPutsTheFolderBackUnblocked)
{
    // The encryption fails, yet the data stays in place, the stored status has none of its low
    // four bits set, smb.conf has no "forbidden" and no "_bkp" entry is left in /volume1.
    LayOutShareSetUnit();
    // No key-wrapping salt is set up, so the encrypted share cannot be made.
    Record enc("photo", "/volume1/photo", QORV_SHARE_STATUS_ENCRYPTED);
    EXPECT_EQ(QORVShareSet("photo", enc.p, nullptr), -1);
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_EQ(s.p->status & 0xF, 0u) << "neither blocked nor encrypted";
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf").find("forbidden"), std::string::npos);
    for (const char *dir : {"/volume1"}) {
        std::string listing = fixture::Run({"/bin/ls", dir}).out;
        EXPECT_EQ(listing.find("_bkp"), std::string::npos) << listing;
    }
}

// The user's key is saved before the change, as the set-up pages do; the
// eCryptfs mount is the recording stand-in, so the upper folder is a plain
// one and the data is read back there.
TEST(ShareSetChange, EncryptAndDecryptCarryTheData)
{
    LayOutShareSetUnit();
    fixture::LayOutShareEncryption();
    fixture::MakeDirs(QORV_ENC_KEY_DIR, 0700);
    Record plain("photo", "/volume1/photo");
    plain.p->cbEncKey = 32;
    QORVSHAREENCACTION save{};
    strcpy(save.szName, "photo");
    strcpy(save.szPassphrase, "open sesame");
    save.iKeyMode = QORV_ENC_KEY_PLAIN;
    save.nKeyBytes = 32;
    save.pShare = plain.p;
    // The key is saved first under "photo", so encrypting the existing share can use it.
    ASSERT_EQ(QORVShareEncryptionAction(QORV_ENC_ACTION_KEY_SAVE, &save), 0) << std::hex << QLIBCErrGet();

    Record enc("photo", "/volume1/photo", QORV_SHARE_STATUS_ENCRYPTED);
    enc.p->cbEncKey = 32;
    // Encrypting keeps the data readable, passes the passphrase to the mount, creates
    // /volume1/@photo@, stores the share encrypted and unblocked, and leaves no "_bkp" entry or
    // "forbidden".
    ASSERT_EQ(QORVShareSet("photo", enc.p, nullptr), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");
    EXPECT_NE(fixture::ReadFile(fixture::kMountEcryptfsInput).find("open sesame"), std::string::npos);
    EXPECT_TRUE(fixture::Exists("/volume1/@photo@")) << "the encrypted store";
    {
        Record s = Stored("photo");
        ASSERT_TRUE(s.p);
        EXPECT_TRUE(s.p->status & QORV_SHARE_STATUS_ENCRYPTED);
        EXPECT_FALSE(s.p->status & QORV_SHARE_STATUS_BLOCKED);
    }
    std::string listing = fixture::Run({"/bin/ls", "-a", "/volume1"}).out;
    EXPECT_EQ(listing.find("_bkp"), std::string::npos) << listing;
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf").find("forbidden"), std::string::npos);

    Record dec("photo", "/volume1/photo");
    // Decrypting keeps the data, clears the low four status bits and removes the saved key file.
    ASSERT_EQ(QORVShareSet("photo", dec.p, nullptr), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(fixture::ReadFile("/volume1/photo/album/a.jpg"), "jpeg");
    Record s = Stored("photo");
    ASSERT_TRUE(s.p);
    EXPECT_EQ(s.p->status & 0xF, 0u);
    EXPECT_FALSE(fixture::Exists(std::string(QORV_ENC_KEY_DIR) + "/photo"));
}

TEST(ShareStatusStr, Words)
{
    const struct {
        uint32_t status;
        const char *word;
    } cases[] = {{0, "normal"},    {0x20, "normal"}, {0x3, "encrypt"}, {0x2, "decrypt"},
                 {0x6, "decrypt"}, {0x8, "other"},   {0x1, "other"}};
    for (const auto &c : cases) {
        char szBuf[32];
        EXPECT_EQ(QORVShareStatusStrGet(c.status, szBuf, sizeof(szBuf)), 0);
        EXPECT_STREQ(szBuf, c.word) << c.status;
    }
}

// "encrypt" needs 8 bytes including its terminator, so a 4-byte buffer fails with ERR_BUFFER_SIZE
// and is left as an empty string rather than cut short; a null buffer fails with
// ERR_BAD_PARAMETER.
TEST(ShareStatusStr, AWordThatDoesNotFitIsAnErrorNotACutWord)
{
    char szBuf[4] = "xyz";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVShareStatusStrGet(0x3, szBuf, sizeof(szBuf)), -1);
    EXPECT_STREQ(szBuf, "");
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVShareStatusStrGet(0x3, nullptr, 32), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

} // namespace
