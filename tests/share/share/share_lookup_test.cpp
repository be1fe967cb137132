// The share lookups every other part of the system asks through: by name,
// by a path inside a share, the names of the shares of some kinds, the
// volume predicates, recycle bins, volume paths, name classes, and the
// share right map that keeps the settings of shares on external disks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_szhash.h"
#include "qorv_nfs.h"
#include "qorv_share.h"
#include "share_records.h"

namespace
{

// Builds one section in the configuration-file form the share unit reads. The read list repeats
// nobody around bob so tests can tell whether a list is stored as written (the map keeps
// "nobody,bob,nobody") or filtered on the way back into a record (which carries only "bob").
std::string CommentedSection(const std::string &name, const std::string &path, const std::string &extra = "")
{
    return "[" + name + "]\n\tcomment=" + name + "\n\tpath=" + path +
           "\n\tguest ok=yes\n\twriteable=no\n\tread list=nobody,bob,nobody\n" + extra;
}

// Collects the names QORVShareEnum returns for a mask. The list goes in by address, so the pointer
// freed is whatever the call left in psl. A negative count skips the loop and yields an empty
// vector, which the rejected-mask cases rely on.
std::vector<std::string> Enum(int mask)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    int n = QORVShareEnum(&psl, mask);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back(QLIBCSzListGet(psl, i));
    }
    QLIBCSzListFree(psl);
    return names;
}

// Seven shares: two plain internal ones, one each on USB and SATA, and three with an encryption
// key. The enumeration cases expect "show" and "no" to count as locked and "yes" as mounted.
// usbsafe is both USB and locked, so it appears under either kind.
const std::string kShares =
    CommentedSection("public", "/volume1/public") + CommentedSection("homes", "/volume1/homes") +
    CommentedSection("usbshare1", "/volumeUSB1/usbshare1") + CommentedSection("satashare1", "/volumeSATA1/satashare1") +
    CommentedSection("secret", "/volume1/secret", "\tencryption=show\n") +
    CommentedSection("vault", "/volume2/vault", "\tencryption=yes\n") +
    CommentedSection("usbsafe", "/volumeUSB2/usbsafe", "\tencryption=no\n");

class ShareLookup : public testing::Test
{
  protected:
    // Each test starts from the global section plus these seven shares, so one test's map writes
    // or rewritten configuration never reach another.
    void SetUp() override { fixture::LayOutShareUnit(fixture::SmbGlobal() + kShares); }
};

TEST_F(ShareLookup, ByNameInAnyCase)
{
    Record r;
    // The lookup ignores case, but the record holds the name in the case it was stored in.
    ASSERT_EQ(QORVShareGet("PUBLIC", &r.p), 0);
    EXPECT_STREQ(r.p->szName, "public") << "the record carries the name as stored";
    EXPECT_STREQ(r.p->szPath, "/volume1/public");
    // Failures return -1 and leave their reason in the error code read back through QLIBCErrGet.
    EXPECT_EQ(QORVShareGet("nothing", &r.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_SHARE);
    EXPECT_EQ(QORVShareGet(nullptr, &r.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(ShareLookup, ByAPathInsideTheShare)
{
    struct Case {
        const char *path;
        const char *share; // null: none
    } cases[] = {
        {"/volume1/public", "public"},   {"/volume1/public/a", "public"},          {"/volume1/public/a/b/c", "public"},
        {"/volume1/publicity", nullptr}, {"/volume1/publicity/a", nullptr},        {"/volume1/pub", nullptr},
        {"/volume1", nullptr},           {"/volumeUSB1/usbshare1/x", "usbshare1"},
    };
    for (const Case &c : cases) {
        Record r;
        int ret = QORVShareGetByAttrStr(c.path, QORV_SHARE_ATTR_PATH, &r.p);
        if (c.share) {
            ASSERT_EQ(ret, 0) << c.path;
            EXPECT_STREQ(r.p->szName, c.share) << c.path;
        } else {
            EXPECT_EQ(ret, -1) << c.path;
            EXPECT_EQ(QLIBCErrGet(), ERR_NO_SUCH_SHARE) << c.path;
        }
    }
    Record r;
    // Any attribute other than QORV_SHARE_ATTR_PATH is rejected as a bad parameter before a lookup
    // is made.
    EXPECT_EQ(QORVShareGetByAttrStr("/volume1/public", 2, &r.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVShareGetByAttrStr(nullptr, QORV_SHARE_ATTR_PATH, &r.p), -1);
    // The null path is reported through syslog, and the message is matched exactly as written.
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != szShareAttr)=[0]"));
}

TEST_F(ShareLookup, EnumerationByKind)
{
    struct Case {
        int mask;
        std::vector<std::string> names;
    } cases[] = {
        {QORV_SHARE_ENUM_INTERNAL, {"homes", "public"}},
        {QORV_SHARE_ENUM_USB, {"usbsafe", "usbshare1"}},
        {QORV_SHARE_ENUM_SATA, {"satashare1"}},
        {QORV_SHARE_ENUM_ENC_LOCKED, {"secret", "usbsafe"}},
        {QORV_SHARE_ENUM_ENC_MOUNTED, {"vault"}},
        {QORV_SHARE_ENUM_USB | QORV_SHARE_ENUM_ENC_LOCKED, {"secret", "usbsafe", "usbshare1"}},
        {QORV_SHARE_ENUM_ALL, {"homes", "public", "satashare1", "secret", "usbsafe", "usbshare1", "vault"}},
    };
    for (const Case &c : cases) {
        // Vectors compare in order, so each kind's names must come back sorted. When kinds are
        // combined, the result is their union without duplicates: usbsafe, which is both USB and
        // locked, appears once.
        EXPECT_EQ(Enum(c.mask), c.names) << std::hex << "mask 0x" << c.mask;
    }
    // Each of these masks is rejected. The error code is cleared first so that the
    // ERR_BAD_PARAMETER seen must come from this call.
    for (int mask : {0, 0x400, -1}) {
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(Enum(mask), std::vector<std::string>{}) << mask;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << mask;
    }
}

TEST_F(ShareLookup, VolumeKindPredicates)
{
    // The name is matched without regard to case. An unknown name or null gives 0 rather than an
    // error.
    EXPECT_EQ(QORVShareIsUsbShare("usbshare1"), 1);
    EXPECT_EQ(QORVShareIsUsbShare("USBSHARE1"), 1);
    EXPECT_EQ(QORVShareIsUsbShare("public"), 0);
    EXPECT_EQ(QORVShareIsUsbShare("nothing"), 0);
    EXPECT_EQ(QORVShareIsUsbShare(nullptr), 0);
    EXPECT_EQ(QORVShareIsSataShare("satashare1"), 1);
    EXPECT_EQ(QORVShareIsSataShare("usbshare1"), 0);
}

TEST_F(ShareLookup, RecycleBins)
{
    struct Case {
        const char *path;
        int recycle;
    } cases[] = {
        {"/volume1/public/#recycle", 1},
        {"/volume1/public/#recycle/a/b", 1},
        {"/volume1/public/#recycled", 0},
        {"/volume1/public/a/#recycle", 0},
        {"/volume1/homes/alice/#recycle/x", 1},
        {"/volume1/homes/alice/#recycled", 0},
        {"/volume1/homes/@DH-CORP/12/bob/#recycle", 1},
        {"/volume1/homes/@DH-CORP/12/bob/#recycle/a", 1},
        {"/volume1/homes/@DH-CORP/12/#recycle", 0},
        {"/volume1/homes/#recycle", 1},
        {"/volume1/publicity/#recycle", 0},
        {"/volume9/x/#recycle", 0},
        {"/", 0},
        {"relative/#recycle", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QORVShareIsShareRecycle(c.path), c.recycle) << c.path;
    }
    EXPECT_EQ(QORVShareIsShareRecycle(nullptr), 0);
}

// A plain TEST with no share layout: the volume is taken from the text of the path alone, as its
// first component. A path that does not start with /volume, including a relative one, is invalid
// and leaves the buffer empty.
TEST(ShareVolPath, VolumeOfASharePath)
{
    struct Case {
        const char *path;
        int ret;
        const char *volume;
        int code;
    } cases[] = {
        {"/volume1/music/a", 0, "/volume1", 0},  {"/volumeUSB1/usbshare1", 0, "/volumeUSB1", 0},
        {"/volume1", 0, "/volume1", 0},          {"/mnt/x", -1, "", ERR_INVALID_PATH},
        {"volume1/x", -1, "", ERR_INVALID_PATH},
    };
    for (const Case &c : cases) {
        char szVol[32] = "";
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(QORVShareVolPathGet(c.path, szVol, sizeof(szVol)), c.ret) << c.path;
        EXPECT_STREQ(szVol, c.volume) << c.path;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.path;
    }
    char szSmall[8];
    // "/volume12" needs 9 characters plus the terminator, which does not fit in 8, so the call
    // fails with ERR_BUFFER_SIZE rather than truncating.
    EXPECT_EQ(QORVShareVolPathGet("/volume12/x", szSmall, sizeof(szSmall)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVShareVolPathGet("/volume1", szSmall, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(ShareNameClass, ClassesOfNames)
{
    // No shares are laid out: the class comes from the name and the support keys alone. Matching
    // is case-sensitive ("Homes", "Web" and "netbackup" give 0). The usb and sata prefixes hold
    // with or without digits, but "usbbackup2" does not. A name with "@" inside it or at one end
    // gives 2, while "@" alone and "@enc@" give 0.
    fixture::LayOutShareUnit("", {{"supportweb", "yes"}, {"supportitunes", "yes"}, {"netbkp", "yes"}});
    struct Case {
        const char *name;
        int cls;
    } cases[] = {
        {"usbshare2", 10},  {"usbshare", 10},    {"usbbackup", 10}, {"usbbackup2", 0}, {"satabackup", 18},
        {"satashare1", 18}, {"Homes", 0},        {"homes", 2},      {"home", 2},       {"printers", 2},
        {"global", 2},      {"lost+found", 2},   {".", 2},          {"..", 2},         {"@enc@", 0},
        {"@", 0},           {"a@b", 2},          {"@a", 2},         {"a@", 2},         {"web", 1},
        {"Web", 0},         {"music", 1},        {"video", 0},      {"photo", 0},      {"NetBackup", 1},
        {"netbackup", 0},   {"surveillance", 0}, {"public", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QORVShareNameClassGet(c.name), c.cls) << c.name;
    }
    EXPECT_EQ(QORVShareNameClassGet(nullptr), -1);

    // Support is read once per process.
    fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"maxdisks", "2"}, {"supportweb", "no"}});
    // The earlier support values still apply: the rewritten file is not read again until
    // ShareServiceSupportCacheReset clears the cache.
    EXPECT_EQ(QORVShareNameClassGet("web"), 1);
    ShareServiceSupportCacheReset();
    EXPECT_EQ(QORVShareNameClassGet("web"), 0);
    // A model without internal disks keeps every share on an external one.
    fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf", {{"maxdisks", "0"}});
    EXPECT_EQ(QORVShareNameClassGet("public"), 8);
    EXPECT_EQ(QORVShareNameClassGet("homes"), 8);
    // The external-volume prefix keeps its own class ahead of the value given to other names when
    // there are no internal disks.
    EXPECT_EQ(QORVShareNameClassGet("usbshare1"), 10);
}

class ShareMap : public ShareLookup
{
  protected:
    // An empty string stands for a map file that does not exist.
    std::string Map() { return fixture::Exists(QORV_SHARE_RIGHT_MAP) ? fixture::ReadFile(QORV_SHARE_RIGHT_MAP) : ""; }
    std::string MapValue(const std::string &section, const std::string &key)
    {
        // The "<absent>" marker separates a missing key or section from a key whose value is
        // empty.
        char szValue[256] = "";
        if (QLIBCFileGetSectionValue(QORV_SHARE_RIGHT_MAP, section.c_str(), key.c_str(), szValue, sizeof(szValue)) <
            0) {
            return "<absent>";
        }
        return szValue;
    }
};

TEST_F(ShareMap, WhichSharesAreKept)
{
    EXPECT_EQ(QORVShareMapNeeded("usbshare1", nullptr), 1);
    int iClass = -5;
    // The decision comes from the name alone: satashare9 is not configured yet still needs the
    // map. Its class is written through the pointer, overwriting the -5 placeholder.
    EXPECT_EQ(QORVShareMapNeeded("satashare9", &iClass), 1);
    EXPECT_EQ(iClass, 18);
    EXPECT_EQ(QORVShareMapNeeded("public", &iClass), 0);
    EXPECT_EQ(iClass, 0);
    EXPECT_EQ(QORVShareMapNeeded(nullptr, nullptr), 0);

    Record r;
    ASSERT_EQ(QORVShareGet("public", &r.p), 0);
    // The call succeeds without writing anything, since public does not need the map.
    EXPECT_EQ(QORVShareMapSet("public", r.p, nullptr), 0);
    EXPECT_FALSE(fixture::Exists(QORV_SHARE_RIGHT_MAP)) << "an internal share is not kept";

    // With this board capability, every share is kept. With no identifier given, the settings
    // section takes the share's own name.
    fixture::BiosCapability(1);
    EXPECT_EQ(QORVShareMapNeeded("public", nullptr), 1) << "the board keeps every share in the map";
    EXPECT_EQ(QORVShareMapSet("public", r.p, nullptr), 0);
    EXPECT_EQ(MapValue("public", "display name"), "public");
    EXPECT_EQ(MapValue("public", "path"), "/volume1/public");
}

TEST_F(ShareMap, ADiskShareUnderItsIdentifierAndBack)
{
    Record r;
    ASSERT_EQ(QORVShareGet("usbshare1", &r.p), 0);
    r.p->status |= QORV_SHARE_STATUS_MEDIAINDEX;
    // Given an identifier, the settings are stored under it, and a pointer section named after the
    // share holds that identifier under "guid". The read list is copied exactly as configured.
    ASSERT_EQ(QORVShareMapSet("usbshare1", r.p, "DISK-1234"), 0);
    EXPECT_EQ(MapValue("DISK-1234", "display name"), "usbshare1");
    EXPECT_EQ(MapValue("DISK-1234", "path"), "/volumeUSB1/usbshare1");
    EXPECT_EQ(MapValue("DISK-1234", "read list"), "nobody,bob,nobody");
    EXPECT_EQ(MapValue("usbshare1", "guid"), "DISK-1234");
    EXPECT_EQ(MapValue("DISK-1234", "indexed"), "<absent>") << "a new settings section has no index mark";

    // A second store finds the settings section: the mark of the media
    // index is kept from then on.
    ASSERT_EQ(QORVShareMapSet("usbshare1", r.p, nullptr), 0);
    EXPECT_EQ(MapValue("DISK-1234", "indexed"), "yes");
    // Clearing the status bit does not remove the mark once the section carries it.
    r.p->status &= ~QORV_SHARE_STATUS_MEDIAINDEX;
    ASSERT_EQ(QORVShareMapSet("usbshare1", r.p, nullptr), 0);
    EXPECT_EQ(MapValue("DISK-1234", "indexed"), "yes");

    // The share exists: the record comes with 2 and 0x1300.
    Record back;
    // Even when the share is still configured, the record is filled in. The return of 2 and
    // ERR_SHARE_EXISTS tell the caller not to recreate it.
    EXPECT_EQ(QORVShareMapGet("usbshare1", &back.p), 2);
    EXPECT_EQ(QLIBCErrGet(), ERR_SHARE_EXISTS);
    ASSERT_NE(back.p, nullptr);
    EXPECT_STREQ(back.p->szName, "usbshare1");
    EXPECT_STREQ(back.p->szPath, "/volumeUSB1/usbshare1");
    EXPECT_STREQ(back.p->szReadList, "bob");

    // Once the share is gone from the configuration, the map rebuilds it.
    fixture::WriteSmbConf(fixture::SmbGlobal() + CommentedSection("public", "/volume1/public"));
    // Once the share is missing from the configuration, the record is rebuilt from the map,
    // whether it is reached through the pointer section or by the identifier directly. A name with
    // no section gives 0, while an empty name is a bad parameter.
    EXPECT_EQ(QORVShareMapGet("usbshare1", &back.p), 1);
    EXPECT_EQ(QORVShareMapGet("DISK-1234", &back.p), 1) << "the settings section by its own name";
    EXPECT_STREQ(back.p->szName, "usbshare1");
    EXPECT_EQ(QORVShareMapGet("nothing", &back.p), 0);
    EXPECT_EQ(QORVShareMapGet("", &back.p), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(ShareMap, ARenamedDiskShare)
{
    Record r;
    ASSERT_EQ(QORVShareGet("usbshare1", &r.p), 0);
    ASSERT_EQ(QORVShareMapSet("usbshare1", r.p, "DISK-1"), 0);
    // The renamed share keeps the old path. Storing it under its old name updates the display name
    // and moves the pointer section to the new name.
    fixture::WriteSmbConf(fixture::SmbGlobal() + CommentedSection("usbdata", "/volumeUSB1/usbshare1"));
    Record renamed;
    ASSERT_EQ(QORVShareGet("usbdata", &renamed.p), 0);
    ASSERT_EQ(QORVShareMapSet("usbshare1", renamed.p, nullptr), 0);
    EXPECT_EQ(MapValue("DISK-1", "display name"), "usbdata");
    EXPECT_EQ(MapValue("usbdata", "guid"), "DISK-1") << "the pointer section follows the rename";
    EXPECT_EQ(MapValue("usbshare1", "guid"), "<absent>");
    Record back;
    EXPECT_EQ(QORVShareMapGet("usbdata", &back.p), 2);
    EXPECT_STREQ(back.p->szName, "usbdata");
}

TEST_F(ShareMap, PointersAreFollowedOnce)
{
    // A self-pointer, a two-section cycle, a valid pointer to a settings section, and a section
    // without a display name.
    fixture::WriteFile(QORV_SHARE_RIGHT_MAP, "[self]\n\tguid=self\n"
                                             "[a]\n\tguid=b\n"
                                             "[b]\n\tguid=a\n"
                                             "[c]\n\tguid=d\n"
                                             "[d]\n\tdisplay name=gone\n\tpath=/volumeUSB3/gone\n"
                                             "[nameless]\n\tpath=/volumeUSB3/x\n");
    Record r;
    // A pointer is followed once only: the self-pointer and the cycle both end on a section with
    // another guid, giving 0 and no record. Through c the record is rebuilt from d, named by its
    // display name. A section without a display name is not rebuilt. With no map file at all, the
    // result is 0.
    EXPECT_EQ(QORVShareMapGet("self", &r.p), 0) << "a section pointing at itself";
    EXPECT_EQ(QORVShareMapGet("a", &r.p), 0) << "two sections pointing at each other";
    EXPECT_EQ(r.p, nullptr);
    EXPECT_EQ(QORVShareMapGet("c", &r.p), 1);
    ASSERT_NE(r.p, nullptr);
    EXPECT_STREQ(r.p->szName, "gone");
    EXPECT_EQ(QORVShareMapGet("nameless", &r.p), 0);
    unlink(QORV_SHARE_RIGHT_MAP);
    EXPECT_EQ(QORVShareMapGet("c", &r.p), 0) << "no map";
}

TEST_F(ShareMap, ASectionTheConfigurationLacks)
{
    Record r;
    ASSERT_EQ(QORVShareGet("usbshare1", &r.p), 0);
    // With no record passed, the share must be in the configuration: usbshare9 is not, so the call
    // fails with ERR_NOT_FOUND. A null name is rejected even when a record is given.
    EXPECT_EQ(QORVShareMapSet("usbshare9", nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_EQ(QORVShareMapSet(nullptr, r.p, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

} // namespace
