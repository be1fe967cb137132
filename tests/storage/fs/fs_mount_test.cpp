// Mounted file systems as the system sees them through "/proc/mounts" and
// statfs, on real mounts made in the sandbox: FS_INFO records, type codes,
// free space, mount-point listings and checks, the device of a volume
// path, the ext3/ext4 test and the unmounting of mounts below a folder.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_fs.h"

namespace
{

std::vector<std::string> Paths(const FS_PATH_FILTER *pFilter)
{
    // 512 is the list's starting size; the items are copied into strings before the list is freed.
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    EXPECT_EQ(QORVFSPathEnum(pFilter, &psl), 0);
    std::vector<std::string> items;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        items.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
    }
    QLIBCSzListFree(psl);
    return items;
}

// rfind at position 0 keeps only paths that start with "/volume", so tests can compare exactly
// without the host's own mounts.
std::vector<std::string> VolumesOnly(const std::vector<std::string> &paths)
{
    std::vector<std::string> volumes;
    for (const std::string &p : paths) {
        if (p.rfind("/volume", 0) == 0) {
            volumes.push_back(p);
        }
    }
    return volumes;
}

struct statfs StatFs(const char *szPath)
{
    struct statfs st {
    };
    // On failure, the zeroed struct is returned, so size checks fail beside this expectation.
    EXPECT_EQ(statfs(szPath, &st), 0) << szPath;
    return st;
}

} // namespace

TEST(FSInfo, RecordsOfTheMountedItemsOfAList)
{
    std::string ext4Source = fixture::Mount("ext4", "/volume1");
    fixture::Mount("tmpfs", "/volume2", "ro", "scratch");
    fixture::Mount("ramfs", "/volume3");
    std::string ext3Source = fixture::Mount("ext3", "/volumeUSB1/usbshare");

    const char *items[] = {"/volume2", "/nowhere", "/volume1", "/volume3", "/volumeUSB1/usbshare", ""};
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    for (const char *szItem : items) {
        QLIBCSzListPush(&psl, szItem);
    }
    FS_INFO **rgp = nullptr;
    // The result array is parallel to the list, one slot per item; the count covers only the
    // filled slots, so 6 items give 3.
    ASSERT_EQ(FSInfoGetAll(psl, &rgp), 3) << "three items are mounted on known file systems";
    ASSERT_NE(rgp, nullptr);
    EXPECT_EQ(rgp[1], nullptr) << "/nowhere is not mounted";
    EXPECT_EQ(rgp[3], nullptr) << "ramfs has no type code";
    EXPECT_EQ(rgp[5], nullptr);

    struct Expected {
        int slot;
        const char *szMount;
        std::string source;
        int nState, nType;
    } expected[] = {
        {0, "/volume2", "scratch", FS_STATE_RO, FS_TYPE_EXT3},
        {2, "/volume1", ext4Source, FS_STATE_RW, FS_TYPE_EXT4},
        {4, "/volumeUSB1/usbshare", ext3Source, FS_STATE_RW, FS_TYPE_EXT3},
    };
    for (const Expected &e : expected) {
        const FS_INFO *p = rgp[e.slot];
        ASSERT_NE(p, nullptr) << e.szMount;
        EXPECT_STREQ(p->szMountPoint, e.szMount);
        EXPECT_EQ(p->szDevice, e.source) << e.szMount;
        EXPECT_EQ(p->nState, e.nState) << e.szMount;
        EXPECT_EQ(p->nFSType, e.nType) << e.szMount;
        struct statfs st = StatFs(e.szMount);
        // Sizes are block size times block count, for example 4096 * 1000 = 4096000 bytes, with
        // available space taken from f_bavail.
        EXPECT_EQ(p->ullTotalBytes, static_cast<uint64_t>(st.f_bsize) * st.f_blocks) << e.szMount;
        EXPECT_EQ(p->ullAvailBytes, static_cast<uint64_t>(st.f_bsize) * st.f_bavail) << e.szMount;
        EXPECT_EQ(QORVFSGetFSAvailSize(e.szMount), p->ullAvailBytes) << e.szMount;
    }
    // Every slot is passed to FSInfoFree, null ones included, and the array itself is released
    // with free().
    for (size_t i = 0; i < sizeof(items) / sizeof(items[0]); ++i) {
        FSInfoFree(rgp[i]);
    }
    free(rgp);
    QLIBCSzListFree(psl);
}

TEST(FSInfo, OneMountPointAndOneMountedTwice)
{
    // A non-null starting value proves that FSInfoGet writes null when the path is not mounted.
    FS_INFO *pInfo = reinterpret_cast<FS_INFO *>(1);
    EXPECT_EQ(FSInfoGet("/volume9", &pInfo), 0);
    EXPECT_EQ(pInfo, nullptr) << "a path that is not mounted gives no record";

    fixture::Mount("tmpfs", "/volume5", "", "first");
    fixture::Mount("tmpfs", "/volume5", "", "second");
    // The return counts the matching lines in /proc/mounts, while the record comes from the last
    // of them.
    ASSERT_EQ(FSInfoGet("/volume5", &pInfo), 2) << "both lines count";
    ASSERT_NE(pInfo, nullptr);
    EXPECT_STREQ(pInfo->szDevice, "second") << "the later line's record is kept";
    FSInfoFree(pInfo);

    EXPECT_EQ(FSInfoGet(nullptr, &pInfo), -1);
    EXPECT_TRUE(fixture::SyslogHas("bad parameter"));
    FSInfoFree(nullptr);
}

TEST(FSType, StatfsMagicGivesTheTypeCode)
{
    fixture::Mount("ext4", "/volume1");
    fixture::Mount("ramfs", "/volume3");
    fixture::MakeDirs("/volume1/share");
    // ext2, ext3 and ext4 share one statfs magic, so ext4 is reported as ext3 here; the ext super
    // block test below tells them apart.
    EXPECT_EQ(QORVGetFSType("/volume1/share", 0), FS_TYPE_EXT3) << "every ext is ext3 by statfs";
    EXPECT_EQ(QORVGetFSType("/tmp", 0), FS_TYPE_EXT3) << "tmpfs";
    EXPECT_EQ(QORVGetFSType("/volume3", 0), -1) << "ramfs has no code";
    EXPECT_EQ(QORVGetFSType("/volume1/missing", 0), -1);

    // With the second argument 1, a path that cannot be stat'ed, or a null one, falls back to the
    // working directory's file system.
    ASSERT_EQ(chdir("/volume3"), 0);
    EXPECT_EQ(QORVGetFSType("/volume1/missing", 1), -1) << "the working directory is on ramfs";
    ASSERT_EQ(chdir("/volume1/share"), 0);
    EXPECT_EQ(QORVGetFSType("/volume1/missing", 1), FS_TYPE_EXT3);
    EXPECT_EQ(QORVGetFSType(nullptr, 1), FS_TYPE_EXT3);
    EXPECT_EQ(QORVGetFSType(nullptr, 0), -1);
    ASSERT_EQ(chdir("/"), 0);

    EXPECT_EQ(QORVFSGetFSAvailSize(nullptr), 0u);
    EXPECT_TRUE(fixture::SyslogHas("bad parameter"));
    EXPECT_EQ(QORVFSGetFSAvailSize("/volume1/missing"), 0u);
}

TEST(FSType, NamesCodesAndFlags)
{
    const char *names[] = {"reiserfs", "vfat", "ext3", "ext4", "ntfs", "cifs", "hfsplus", "iso9660", "udf"};
    // The names array follows code order: each name maps to its index as the code and to 1 <<
    // index as the flag.
    for (int code = 0; code < FS_TYPE_COUNT; ++code) {
        EXPECT_EQ(QORVFSGetFSIdByName(names[code]), code) << names[code];
        EXPECT_EQ(QORVFSTypeNameToFlag(names[code]), 1 << code) << names[code];
    }
    // Matching is exact and case-sensitive: "EXT4" and the prefix "ext" are refused.
    for (const char *szOther : {"ext2", "tmpfs", "EXT4", "", "ext"}) {
        EXPECT_EQ(QORVFSTypeNameToFlag(szOther), 0) << szOther;
        EXPECT_EQ(QORVFSGetFSIdByName(szOther), -1) << szOther;
    }
    EXPECT_TRUE(fixture::SyslogHas("tmpfs is not valid file system name."));
    EXPECT_EQ(QORVFSTypeNameToFlag(nullptr), 0);
}

TEST(FSPathEnum, FiltersByPrefixAndState)
{
    fixture::Mount("tmpfs", "/volume1");
    fixture::Mount("tmpfs", "/volume2", "ro");
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare");
    fixture::Mount("tmpfs", "/other");

    // FS_MODE_RW and FS_MODE_RO keep only mounts of that state under the prefix, and 0 keeps both,
    // in mount order.
    FS_PATH_FILTER rw{"/volume", FS_MODE_RW};
    EXPECT_EQ(Paths(&rw), (std::vector<std::string>{"/volume1", "/volumeUSB1/usbshare"}));
    FS_PATH_FILTER ro{"/volume", FS_MODE_RO};
    EXPECT_EQ(Paths(&ro), (std::vector<std::string>{"/volume2"}));
    FS_PATH_FILTER both{"/volume", 0};
    EXPECT_EQ(Paths(&both), (std::vector<std::string>{"/volume1", "/volume2", "/volumeUSB1/usbshare"}));
    // A null filter lists every mount, so the system's own mounts such as /proc are included too.
    std::vector<std::string> all = Paths(nullptr);
    EXPECT_EQ(VolumesOnly(all), (std::vector<std::string>{"/volume1", "/volume2", "/volumeUSB1/usbshare"}));
    EXPECT_NE(std::find(all.begin(), all.end(), "/other"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "/proc"), all.end());

    PQLIBSZLIST pslNone = nullptr;
    // The filter may be null, yet a null list still fails.
    EXPECT_EQ(QORVFSPathEnum(nullptr, &pslNone), -1);
}

TEST(FSHasMountPoint, AtOrBelowTheFolderOnly)
{
    fixture::Mount("tmpfs", "/volume10");
    // A match needs a path boundary: /volume10 is not below /volume1, and /volume1/usb does not
    // claim /volume1/usbshare.
    EXPECT_EQ(QORVFSHasMountPoint("/volume1/"), 0) << "/volume10 is not below /volume1";
    EXPECT_EQ(QORVFSHasMountPoint("/volume1"), 0);
    fixture::Mount("tmpfs", "/volume1/usbshare");
    EXPECT_EQ(QORVFSHasMountPoint("/volume1/"), 1);
    EXPECT_EQ(QORVFSHasMountPoint("/volume1/usbshare"), 1);
    EXPECT_EQ(QORVFSHasMountPoint("/volume1/usb"), 0);
    fixture::Mount("tmpfs", "/volume2");
    // A trailing slash still matches a mount at the folder itself.
    EXPECT_EQ(QORVFSHasMountPoint("/volume2/"), 1);
    EXPECT_EQ(QORVFSHasMountPoint(nullptr), -1);
}

TEST(FSVolPath, DeviceOfTheVolumeHoldingAPath)
{
    std::string one = fixture::Mount("ext4", "/volume1");
    std::string ten = fixture::Mount("ext3", "/volume10");
    fixture::MakeDirs("/volume10/share/x");
    fixture::MakeDirs("/volume1/share");
    fixture::Mount("tmpfs", "/elsewhere");

    char szDev[64];
    // The volume is matched at a path boundary, not by a bare prefix, and "../" is resolved before
    // matching.
    ASSERT_EQ(QORVFSVolPathToDevPath("/volume10/share/x", szDev, sizeof(szDev)), 0);
    EXPECT_EQ(szDev, ten) << "/volume1, listed first, must not claim /volume10";
    ASSERT_EQ(QORVFSVolPathToDevPath("/volume1/share/../share", szDev, sizeof(szDev)), 0);
    EXPECT_EQ(szDev, one);
    ASSERT_EQ(QORVFSVolPathToDevPath("/volume1", szDev, sizeof(szDev)), 0);
    EXPECT_EQ(szDev, one);
    // A /dev path comes back as it is.
    ASSERT_EQ(QORVFSVolPathToDevPath("/dev/sdz3", szDev, sizeof(szDev)), 0);
    EXPECT_STREQ(szDev, "/dev/sdz3");
    EXPECT_EQ(QORVFSVolPathToDevPath("/elsewhere", szDev, sizeof(szDev)), -1) << "not a volume";
    EXPECT_EQ(QORVFSVolPathToDevPath("/volume1/missing", szDev, sizeof(szDev)), -1);
    // A missing path fails with ERR_EXEC, while a null path fails with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCErrGet(), ERR_EXEC);
    EXPECT_EQ(QORVFSVolPathToDevPath(nullptr, szDev, sizeof(szDev)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);

    // Unlike the statfs check, this call tells ext4 from ext3.
    EXPECT_EQ(QORVFSGetExtTypeByVolPath("/volume1/share"), FS_TYPE_EXT4);
    EXPECT_EQ(QORVFSGetExtTypeByVolPath("/volume10/share/x"), FS_TYPE_EXT3);
    EXPECT_EQ(QORVFSGetExtTypeByVolPath("/elsewhere"), -1);
    EXPECT_EQ(QORVFSGetExtTypeByVolPath(nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("bad parameter"));
}

TEST(FSExtType, SuperBlockOfMkfsImages)
{
    fixture::MakeExtImage("/tmp/three.img", "ext3");
    fixture::MakeExtImage("/tmp/four.img", "ext4");
    fixture::MakeExtImage("/tmp/two.img", "ext2");
    // The ext super block sits 1024 bytes into the device, so 1100 bytes cannot hold it, which
    // causes a read failure, while 4096 zero bytes read fully but hold no ext magic.
    fixture::WriteFile("/tmp/zero.img", std::string(4096, '\0'));
    fixture::WriteFile("/tmp/short.img", std::string(1100, '\0'));
    EXPECT_EQ(QORVFSGetExtType("/tmp/three.img"), FS_TYPE_EXT3);
    EXPECT_EQ(QORVFSGetExtType("/tmp/four.img"), FS_TYPE_EXT4);
    // ext2 has no journal-free code of its own and is reported as ext3.
    EXPECT_EQ(QORVFSGetExtType("/tmp/two.img"), FS_TYPE_EXT3);
    EXPECT_EQ(QORVFSGetExtType("/tmp/zero.img"), -1);
    EXPECT_EQ(QORVFSGetExtType("/tmp/short.img"), -1);
    EXPECT_TRUE(fixture::SyslogHas("read failed"));
    EXPECT_EQ(QORVFSGetExtType("/tmp/none.img"), -1);
    EXPECT_TRUE(fixture::SyslogHas("open failed: [/tmp/none.img], msg:No such file or directory"));
}

TEST(FSUnmount, ImageAndNetworkMountsBelowAFolder)
{
    // Setting up the fake tool starts a fresh call record, so each check below sees only its own
    // calls.
    fixture::FakeTool("/usr/qorv/bin/qorvmount");
    fixture::Mount("ext4", "/volume1/usbshare");
    fixture::Mount("ext4", "/volume1/usbshare/disc");
    fixture::Mount("ext4", "/volume10");
    fixture::Mount("ext3", "/volume1/other");
    using Calls = std::vector<std::vector<std::string>>;

    // Only the cifs, iso9660 and udf bits start an unmount at all.
    EXPECT_EQ(QORVFSIsoRemoteUnmount("/volume1", FS_FLAG_EXT4 | FS_FLAG_EXT3, 1), 0);
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/bin/qorvmount"), Calls{});

    // The ext4 bit rides along with cifs: the ext4 mounts at or below the folder.
    EXPECT_EQ(QORVFSIsoRemoteUnmount("/volume1/", FS_FLAG_CIFS | FS_FLAG_EXT4, 1), 0);
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/bin/qorvmount"),
              (Calls{{"--remove", "/volume1/usbshare"}, {"--remove", "/volume1/usbshare/disc"}}));

    fixture::FakeTool("/usr/qorv/bin/qorvmount");
    // With mode 0 only the folder's own mount is removed, even though a mount sits below it.
    EXPECT_EQ(QORVFSIsoRemoteUnmount("/volume1/usbshare/", FS_FLAG_ISO9660 | FS_FLAG_EXT4, 0), 0);
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/bin/qorvmount"), (Calls{{"--remove", "/volume1/usbshare"}}))
        << "mode 0: the folder itself only";

    // The tool is set up to fail here, so the call returns -1 after the first removal.
    fixture::FakeTool("/usr/qorv/bin/qorvmount", "", 1);
    EXPECT_EQ(QORVFSIsoRemoteUnmount("/volume1", FS_FLAG_UDF | FS_FLAG_EXT4, 1), -1);
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/bin/qorvmount").size(), 1u) << "the first failure stops the walk";
    EXPECT_TRUE(fixture::SyslogHas("Fail to umount /volume1/usbshare["));

    // A null folder fails with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVFSIsoRemoteUnmount(nullptr, FS_FLAG_CIFS, 1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
