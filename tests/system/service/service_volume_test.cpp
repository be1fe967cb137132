// Placing a service's data on a volume, on real tmpfs volumes listed in the
// space map: the share or folder made there, the move of an "@" or
// "@database" folder between internal volumes and to a USB volume through
// its "@tmp", what a failed move leaves, the choice of a volume, and the
// removal of a service's share or folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_raid.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_mountvol.h"
#include "qorv_service.h"
#include "qorv_share.h"
#include "service_links.h"

namespace
{

// Every service the cases use is marked supported, so sets and moves below are not refused for
// lack of support.
const std::map<std::string, std::string> kSupport = {{"supportweb", "yes"},   {"support_download", "yes"},
                                                     {"supportmysql", "yes"}, {"supportsurveillance", "yes"},
                                                     {"supportphoto", "yes"}, {"supportmediaservice", "yes"}};

// Volumes of an earlier case are unmounted, not hidden under new mounts.
void UnmountVolumes()
{
    for (const char *szPath : {"/volumeUSB1/usbshare", "/volume1", "/volume2"}) {
        // Each path is unmounted again and again to peel off stacked mounts. Any umount failure,
        // including "not mounted", ends that path's loop.
        while (fixture::Run({"umount", szPath}).exitCode == 0) {
        }
    }
}

// Two internal volumes of 16 MiB (or the sizes given), no service linked.
void Unit(unsigned vol2MiB = 16, std::map<std::string, std::string> defaults = {},
          std::vector<std::string> vol1Members = {})
{
    for (const auto &[key, value] : kSupport) {
        // emplace leaves a key the caller already gave, so a caller's value (say "no") wins over
        // kSupport.
        defaults.emplace(key, value);
    }
    UnmountVolumes();
    // Lays out the two volumes with their sizes in MiB and writes the defaults. A vol2MiB of 4 is
    // what the space cases use to make /volume2 too small.
    fixture::LayOutShareVolumes(fixture::SmbGlobal(), {{"/volume1", 16}, {"/volume2", vol2MiB}}, {}, defaults);
    if (!vol1Members.empty()) {
        // The array under /volume1 gets these members instead.
        fixture::RaidArray array = fixture::HealthyRaid5(2, 3);
        // The healthy RAID 5 serves only as a template. Its uuid and members are dropped, one
        // in_sync member is added per given partition, and raidDisks is set to their count.
        array.uuid.clear();
        array.raidDisks = static_cast<int>(vol1Members.size());
        array.members.clear();
        for (const std::string &member : vol1Members) {
            array.members.push_back({member, "in_sync", ""});
        }
        fixture::AddRaid(array);
    }
    // Links are cleared after the layout, so each case starts with no service linked.
    fixture::RemoveTree("/var/services");
}

ino_t InodeOf(const std::string &path)
{
    struct stat st {
    };
    // Uses lstat, so a link's own inode is read rather than its target's; a missing path gives 0.
    // Comparing the inode before and after a call tells whether the link was rewritten.
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// "mode uid:gid" of a path.
std::string ModeOwner(const std::string &path)
{
    struct stat st {
    };
    if (lstat(path.c_str(), &st) != 0) {
        return "(none)";
    }
    char sz[64];
    // Only the permission bits are printed, as four octal digits followed by uid:gid, e.g. "0755
    // 1024:100"; a missing path gives "(none)".
    snprintf(sz, sizeof(sz), "%04o %u:%u", st.st_mode & 07777, st.st_uid, st.st_gid);
    return sz;
}

// Data of a service folder: a few files in two levels.
void Data(const std::string &folder, int nFiles = 3)
{
    for (int i = 0; i < nFiles; ++i) {
        // File i holds "data i" at folder/sub/fi. HasData checks the same names and contents, so
        // both must be given the same nFiles.
        fixture::WriteFile(folder + "/sub/f" + std::to_string(i), "data " + std::to_string(i));
    }
}

bool HasData(const std::string &folder, int nFiles = 3)
{
    for (int i = 0; i < nFiles; ++i) {
        std::string path = folder + "/sub/f" + std::to_string(i);
        // One missing or changed file fails the whole check.
        if (!fixture::Exists(path) || fixture::ReadFile(path) != "data " + std::to_string(i)) {
            return false;
        }
    }
    return true;
}

void SetServiceLink(int iId, const std::string &target)
{
    // An ASSERT here aborts only this helper, so the calling case goes on after a failed link.
    ASSERT_EQ(QORVServiceLinkSet(iId, target.c_str()), 0);
}

struct Share {
    // Holds the record from QORVShareGet, or null when the share is not found; the destructor
    // frees whatever p holds. Used only as a scoped or temporary object.
    PQORVSHARE p = nullptr;
    explicit Share(const char *szName)
    {
        if (QORVShareGet(szName, &p) != 0) {
            // On failure, whatever QORVShareGet left in p is freed before p is cleared.
            QORVShareFree(p);
            p = nullptr;
        }
    }
    ~Share() { QORVShareFree(p); }
};

TEST(ServiceSet, WhatIsMadeMovedAndLinked)
{
    struct Case {
        const char *szName;
        int iId;
        const char *szLinkedTo; // null: not linked
        const char *szOldData;  // a folder with data before the call, or null
        const char *szVolPath;
        const char *szTarget; // where the link points afterwards
        bool blMoved;         // the old data now lies at the target
    } cases[] = {
        {"folder, not linked, made on the volume; data elsewhere stays", 4, nullptr, "/volume1/@download", "/volume2",
         "/volume2/@download", false},
        {"folder linked to the same volume is left alone", 4, "/volume2/@download", "/volume2/@download", "/volume2",
         "/volume2/@download", false},
        {"folder linked to another volume moves", 4, "/volume1/@download", "/volume1/@download", "/volume2",
         "/volume2/@download", true},
        {"database folder, not linked, made", 7, nullptr, nullptr, "/volume1", "/volume1/@database/mysql", false},
        {"database folder moves to another volume", 7, "/volume1/@database/mysql", "/volume1/@database/mysql",
         "/volume2", "/volume2/@database/mysql", true},
        {"share, not linked, created", 1, nullptr, nullptr, "/volume2", "/volume2/web", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        Unit();
        if (c.szOldData) {
            // The old data is written before linking, so a link to it points at an existing
            // folder.
            Data(c.szOldData);
        }
        if (c.szLinkedTo) {
            SetServiceLink(c.iId, c.szLinkedTo);
        }
        QORVSERVICE service;
        // ASSERT_GE because the call gives 1 when linked and 0 when not; only -1 stops the case.
        // The link path read here is reused after the set.
        ASSERT_GE(QORVServiceSettingGet(c.iId, &service), 0);
        ino_t linkBefore = InodeOf(service.szLinkPath);

        ASSERT_EQ(QORVServiceSet(c.iId, c.szVolPath), 0) << std::hex << QLIBCErrGet();
        EXPECT_EQ(LinkOf(service.szLinkPath), c.szTarget);
        EXPECT_TRUE(fixture::Exists(c.szTarget));
        // Only when the case already links to the exact target is it the same volume. In that case
        // the link must keep its inode.
        bool blSameVolume = c.szLinkedTo && strcmp(c.szLinkedTo, c.szTarget) == 0;
        if (blSameVolume) {
            EXPECT_EQ(InodeOf(service.szLinkPath), linkBefore) << "the link is not rewritten";
        }
        if (c.blMoved) {
            EXPECT_TRUE(HasData(c.szTarget));
            EXPECT_FALSE(fixture::Exists(c.szOldData)) << "the old folder goes after the move";
        } else if (c.szOldData) {
            EXPECT_TRUE(HasData(c.szOldData)) << "nothing moves";
            EXPECT_EQ(HasData(c.szTarget), blSameVolume);
        }
    }
}

TEST(ServiceSet, DatabaseFolderOfTheNewVolumeIsMadeFirst)
{
    Unit();
    Data("/volume1/@database/mysql");
    SetServiceLink(QORV_SERVICE_MYSQL, "/volume1/@database/mysql");
    ASSERT_EQ(QORVServiceSet(QORV_SERVICE_MYSQL, "/volume2"), 0) << std::hex << QLIBCErrGet();
    // The @database parent on the new volume has mode 0755 and that owner, and mysql's data
    // arrives inside it.
    EXPECT_EQ(ModeOwner("/volume2/@database"), "0755 1024:100");
    EXPECT_TRUE(HasData("/volume2/@database/mysql"));
    EXPECT_EQ(LinkOf("/var/services/mysql"), "/volume2/@database/mysql");
    QORVSERVICE service;
    EXPECT_EQ(QORVServiceSettingGet(QORV_SERVICE_MYSQL, &service), 1);
    EXPECT_STREQ(service.szVolume, "/volume2");
}

TEST(ServiceSet, NewShareIsTheServiceShare)
{
    Unit();
    ASSERT_EQ(QORVServiceSet(QORV_SERVICE_WEB, "/volume2"), 0) << std::hex << QLIBCErrGet();
    // testparm parsing the generated smb.conf with exit 0 shows the file stays valid, and its web
    // section carries the new path.
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.exitCode, 0) << tp.err;
    ASSERT_TRUE(tp.sections.count("web"));
    EXPECT_EQ(tp.sections["web"]["path"], "/volume2/web");
    // The comment value keeps its literal quote marks as stored in the config.
    EXPECT_EQ(tp.sections["web"]["comment"], "\"System default shared folder\"");

    // Linked to the share where it stands, nothing is made again.
    ASSERT_EQ(QORVServiceSet(QORV_SERVICE_WEB, "/volume2"), 0);
    EXPECT_EQ(LinkOf("/var/services/web"), "/volume2/web");
}

TEST(ServiceSet, TooLittleFreeSpaceFailsBeforeAnyCopy)
{
    // /volume2 is 4 MiB and the file is 6 MiB, so the space check refuses the move.
    Unit(4);
    fixture::WriteFile("/volume1/@download/big", std::string(6 << 20, 'x'));
    SetServiceLink(QORV_SERVICE_DOWNLOAD, "/volume1/@download");
    EXPECT_EQ(QORVServiceSet(QORV_SERVICE_DOWNLOAD, "/volume2"), -1);
    // No @tmp on /volume2 and an intact source show the refusal came before any copy. The link
    // below is unchanged too.
    EXPECT_EQ(QLIBCErrGet(), 0x2500);
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp")) << "nothing was copied";
    EXPECT_EQ(fixture::ReadFile("/volume1/@download/big").size(), 6u << 20);
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume1/@download");
}

TEST(ServiceSet, DownloadFolderToAUsbVolumeGoesThroughItsTmp)
{
    Unit();
    // Unit() unmounted any earlier USB volume, so it is mounted afresh as its own tmpfs.
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare", "size=16m");
    Data("/volume1/@download");
    SetServiceLink(QORV_SERVICE_DOWNLOAD, "/volume1/@download");
    // @tmp already holds another entry and a stale @download copy. The move must clear its own
    // stale copy and leave the other entry alone.
    fixture::WriteFile("/volumeUSB1/usbshare/@tmp/video.1700000000/keep", "a share being deleted");
    fixture::WriteFile("/volumeUSB1/usbshare/@tmp/@download/stale", "an old copy");

    ASSERT_EQ(QORVServiceSet(QORV_SERVICE_DOWNLOAD, "/volumeUSB1/usbshare"), 0) << std::hex << QLIBCErrGet();
    EXPECT_TRUE(HasData("/volumeUSB1/usbshare/@download"));
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@download/stale"));
    // Only the mode is compared on the USB volume, not the owner.
    EXPECT_EQ(ModeOwner("/volumeUSB1/usbshare/@download").substr(0, 4), "0777");
    // The source is deleted and the staging copy in @tmp is gone, having been moved into place as
    // @download.
    EXPECT_FALSE(fixture::Exists("/volume1/@download"));
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@tmp/@download"));
    EXPECT_EQ(fixture::ReadFile("/volumeUSB1/usbshare/@tmp/video.1700000000/keep"), "a share being deleted")
        << "other work in @tmp is kept";
    QORVSERVICE service;
    EXPECT_EQ(QORVServiceSettingGet(QORV_SERVICE_DOWNLOAD, &service), 1);
    EXPECT_STREQ(service.szLinkTarget, "/volumeUSB1/usbshare/@download");
    EXPECT_EQ(service.iExternalVolume, 1);
}

TEST(ServiceSet, FailedCopyLeavesTheSourceTheLinkAndNoCopy)
{
    // Destinations with room for the bytes but too few inodes for the files.
    struct Case {
        const char *szName;
        int iId;
        const char *szOld;
        const char *szVolPath;
        const char *szCopy;
    } cases[] = {
        {"USB volume", QORV_SERVICE_DOWNLOAD, "/volume1/@download", "/volumeUSB1/usbshare",
         "/volumeUSB1/usbshare/@tmp/@download"},
        {"internal volume", QORV_SERVICE_MYSQL, "/volume1/@database/mysql", "/volume2", "/volume2/@tmp/mysql"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        Unit();
        // /volume2 is already a tmpfs from Unit(), so it is remounted with the inode limit; the
        // USB path is mounted fresh with it.
        if (strcmp(c.szVolPath, "/volume2") == 0) {
            ASSERT_EQ(fixture::Run({"mount", "-o", "remount,nr_inodes=12", "/volume2"}).exitCode, 0);
        } else {
            fixture::Mount("tmpfs", c.szVolPath, "size=16m,nr_inodes=12");
        }
        // 40 small files plus their folders cannot fit in 12 inodes, while their few bytes fit
        // easily in 16 MiB.
        Data(c.szOld, 40);
        SetServiceLink(c.iId, c.szOld);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVServiceSet(c.iId, c.szVolPath), -1);
        // Both destination kinds report the same code for the failed copy.
        EXPECT_EQ(QLIBCErrGet(), 0x3B00);
        EXPECT_TRUE(HasData(c.szOld, 40));
        // szCopy is the staging folder under each destination's @tmp; the partial copy there is
        // removed.
        EXPECT_FALSE(fixture::Exists(c.szCopy)) << "the partial copy is removed";
        QORVSERVICE service;
        ASSERT_GE(QORVServiceSettingGet(c.iId, &service), 0);
        EXPECT_EQ(LinkOf(service.szLinkPath), c.szOld);
    }
}

TEST(ServiceSet, DestinationThatCannotBeRemovedKeepsTheSource)
{
    Unit();
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare", "size=16m");
    Data("/volume1/@download");
    SetServiceLink(QORV_SERVICE_DOWNLOAD, "/volume1/@download");
    // A mount inside the destination's @download keeps that folder from being removed, so clearing
    // the destination fails.
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare/@download/busy", "size=1m");

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceSet(QORV_SERVICE_DOWNLOAD, "/volumeUSB1/usbshare"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x3A00);
    EXPECT_TRUE(HasData("/volume1/@download"));
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume1/@download");
    // The copy must neither be renamed into the existing folder, which would leave
    // @download/@download, nor be spread into it.
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@download/@download")) << "no copy moved inside it";
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@download/sub"));
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/@tmp/@download"));
    // Without this, the next Unit() could not unmount /volumeUSB1/usbshare while a mount sits
    // inside it.
    fixture::Run({"umount", "/volumeUSB1/usbshare/@download/busy"});
}

TEST(ServiceSet, BadArguments)
{
    Unit();
    const struct {
        int iId;
        const char *szVolPath;
    } cases[] = {{QORV_SERVICE_DOWNLOAD, nullptr}, {QORV_SERVICE_DOWNLOAD, ""}, {0, "/volume1"}, {12, "/volume1"}};
    // A null or empty volume and ids 0 and 12 all give -1 with the same code.
    for (const auto &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVServiceSet(c.iId, c.szVolPath), -1);
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    }
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (0 != *szVolPath)=[0]"));
}

TEST(ServiceVolumeChange, NoOldFolderOnlyMakesTheNewOne)
{
    Unit();
    QORVSERVICE service;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_DOWNLOAD, &service), 0);
    // The record shows no link, so the current volume is written in by hand. /volume1/@download
    // does not exist, so only the new folder is made and no @tmp is used.
    strcpy(service.szVolume, "/volume1");
    ASSERT_EQ(QORVServiceVolumeChange(&service, "/volume2"), 0);
    EXPECT_TRUE(fixture::Exists("/volume2/@download"));
    EXPECT_FALSE(fixture::Exists("/volume2/@tmp"));

    // A share is never moved here.
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_WEB, &service), 0);
    fixture::WriteFile("/volume1/web/index.html", "x");
    strcpy(service.szVolume, "/volume1");
    // For a share the call returns 0 but neither moves the file nor makes /volume2/web.
    EXPECT_EQ(QORVServiceVolumeChange(&service, "/volume2"), 0);
    EXPECT_TRUE(fixture::Exists("/volume1/web/index.html"));
    EXPECT_FALSE(fixture::Exists("/volume2/web"));

    // A null service and an empty volume both fail; the code is checked only after the second.
    EXPECT_EQ(QORVServiceVolumeChange(nullptr, "/volume2"), -1);
    EXPECT_EQ(QORVServiceVolumeChange(&service, ""), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(ServiceShareLinkSet, ByNameOnTheChosenVolume)
{
    Unit();
    // The name is the link's name, "printer", although the record's name is "spool". With no data
    // found anywhere, the folder is made on /volume1 with mode 0755 and that owner. The match is
    // case-sensitive, unlike QORVServiceIdGet, as "Printer" fails.
    ASSERT_EQ(QORVServiceShareLinkSetByName("printer"), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(LinkOf("/var/services/printer"), "/volume1/@spool");
    EXPECT_EQ(ModeOwner("/volume1/@spool"), "0755 1024:100");

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceShareLinkSetByName("Printer"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0) << "a name not in the table sets no code";
    EXPECT_EQ(QORVServiceShareLinkSetByName(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);

    // Data found on a volume is used where it lies.
    fixture::MakeDirs("/volume2/@download");
    // /volume2/@download exists before any link, so the service is linked there instead of to a
    // new folder on /volume1.
    ASSERT_EQ(QORVServiceShareLinkSet(QORV_SERVICE_DOWNLOAD), 0);
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume2/@download");
    // A linked service stays on its volume.
    ASSERT_EQ(QORVServiceShareLinkSet(QORV_SERVICE_DOWNLOAD), 0);
    EXPECT_EQ(LinkOf("/var/services/download"), "/volume2/@download");
}

TEST(ServiceNewVolumeDecide, SpacesOverExpansionDisksOnlyWithRaidCross)
{
    for (const char *szRaidCross : {"no", "yes"}) {
        SCOPED_TRACE(szRaidCross);
        // /volume1's array spans sda3 and partitions on sdga and sdgb, the disks named to
        // PortMultiplier. The volume counts as usable only with supportraidcross "yes"; otherwise
        // the choice falls to /volume2.
        Unit(16, {{"supportraidcross", szRaidCross}}, {"sda3", "sdga3", "sdgb3"});
        fixture::PortMultiplier(6, "/dev/sdga,/dev/sdgb");
        QORVSERVICE service;
        ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_SPOOL, &service), 0);
        char szVolume[52] = {};
        // A null list makes the call gather volumes itself. Result 1 means a volume was written
        // into szVolume.
        ASSERT_EQ(QORVServiceNewVolumeDecide(nullptr, &service, szVolume, sizeof(szVolume)), 1);
        EXPECT_STREQ(szVolume, strcmp(szRaidCross, "yes") == 0 ? "/volume1" : "/volume2");

        // A node with only its path and kind set is enough for the usability check.
        QORVVOLINFOLIST volume1{};
        strcpy(volume1.szVolPath, "/volume1");
        volume1.nKind = QORV_VOLUME_INTERNAL;
        EXPECT_EQ(ServiceIVolumeUsable(&volume1), strcmp(szRaidCross, "yes") == 0 ? 1 : 0);
    }
}

TEST(ServiceNewVolumeDecide, CallersListKindsAndFlags)
{
    Unit();
    // A caller's chain: a USB volume first, then a read-only and an
    // unmounted internal volume, then a usable one.
    QORVVOLINFOLIST nodes[4]{};
    const struct {
        const char *szPath;
        int nKind;
        int blMounted;
        int blWritable;
    } rows[] = {{"/volumeUSB1/usbshare", QORV_VOLUME_USB, 1, 1},
                {"/volume3", QORV_VOLUME_INTERNAL, 1, 0},
                {"/volume4", QORV_VOLUME_INTERNAL, 0, 1},
                {"/volume2", QORV_VOLUME_INTERNAL, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        strcpy(nodes[i].szVolPath, rows[i].szPath);
        nodes[i].nKind = rows[i].nKind;
        // File-system type 2 matters below: a mask with bit 2 set passes these nodes over.
        nodes[i].nFSType = 2;
        nodes[i].blMounted = rows[i].blMounted;
        nodes[i].blWritable = rows[i].blWritable;
        // Nodes are chained in array order, and the last one ends the list.
        nodes[i].pNext = i < 3 ? &nodes[i + 1] : nullptr;
    }
    // /volume3 holds mysql data but is read-only, so the data there is not used.
    fixture::MakeDirs("/volume3/@database/mysql");
    QORVSERVICE mysql;
    QORVSERVICE download;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_MYSQL, &mysql), 0);
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_DOWNLOAD, &download), 0);
    char szVolume[52] = {};
    // mysql may not go to USB, and its data on a read-only volume is not used.
    ASSERT_EQ(QORVServiceNewVolumeDecide(nodes, &mysql, szVolume, sizeof(szVolume)), 1);
    EXPECT_STREQ(szVolume, "/volume2");
    // download may go to USB, the first in the list.
    ASSERT_EQ(QORVServiceNewVolumeDecide(nodes, &download, szVolume, sizeof(szVolume)), 1);
    EXPECT_STREQ(szVolume, "/volumeUSB1/usbshare");

    nodes[3].blWritable = 0;
    QLIBCErrSetCode(0);
    // From nodes[1] on, with /volume2 now read-only, no usable volume is left. The call gives 0
    // and code 0x8300, unlike the -1 it gives for bad arguments.
    EXPECT_EQ(QORVServiceNewVolumeDecide(&nodes[1], &mysql, szVolume, sizeof(szVolume)), 0);
    EXPECT_EQ(QLIBCErrGet(), 0x8300);
    EXPECT_EQ(QORVServiceNewVolumeDecide(nodes, nullptr, szVolume, sizeof(szVolume)), -1);
    // A null service and a zero buffer size are argument failures, -1; the code is checked only
    // after the second.
    EXPECT_EQ(QORVServiceNewVolumeDecide(nodes, &mysql, szVolume, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);

    // An excluded file system is passed over.
    nodes[3].blWritable = 1;
    // A search on /volume2 alone gives 0 before the folder exists and 1 after. A mask of 1 << 2
    // covers its type 2 and gives 0 even with the folder present.
    EXPECT_EQ(ServiceIDataSearchOnVolume(&nodes[3], "@database/mysql", szVolume, sizeof(szVolume), 1, 0), 0);
    fixture::MakeDirs("/volume2/@database/mysql");
    EXPECT_EQ(ServiceIDataSearchOnVolume(&nodes[3], "@database/mysql", szVolume, sizeof(szVolume), 1, 0), 1);
    EXPECT_EQ(ServiceIDataSearchOnVolume(&nodes[3], "@database/mysql", szVolume, sizeof(szVolume), 1, 1 << 2), 0);
    EXPECT_EQ(ServiceIDataSearchOnVolume(&nodes[3], "", szVolume, sizeof(szVolume), 1, 0), -1);
}

TEST(ServiceIDataBitTest, CodesWithAndWithoutBits)
{
    const struct {
        int iFsType;
        int iMask;
        int expected;
    } cases[] = {{2, 0, 0}, {3, 0, 0},       {2, 1 << 2, 1}, {2, 1 << 1, 0}, {6, 1 << 6, 1},
                 {0, 1, 1}, {3, 1 << 3, -1}, {7, 0xFF, -1},  {-1, 1, -1}};
    for (const auto &c : cases) {
        EXPECT_EQ(ServiceIDataBitTest(c.iFsType, c.iMask), c.expected) << c.iFsType << " " << c.iMask;
    }
}

TEST(CheckTargetFolderSize, FilesAgainstFreeSpace)
{
    // /volume2 is 4 MiB, so a 2 MiB folder fits (0). After 3 MiB more, the 5 MiB total does not
    // (1).
    Unit(4);
    fixture::WriteFile("/volume1/@database/mysql/ibdata", std::string(2 << 20, 'x'));
    EXPECT_EQ(CheckTargetFolderSize("mysql", "@database", "/volume1", "/volume2"), 0);
    fixture::WriteFile("/volume1/@database/mysql/ibdata2", std::string(3 << 20, 'x'));
    EXPECT_EQ(CheckTargetFolderSize("mysql", "@database", "/volume1", "/volume2"), 1);
    // A folder missing on the source needs no room, even with no parent folder given.
    EXPECT_EQ(CheckTargetFolderSize("@missing", nullptr, "/volume1", "/volume2"), 0);
    EXPECT_EQ(CheckTargetFolderSize("mysql", "@database", "/volume1", "/no/such/volume"), 1)
        << "free space that cannot be read is none";
    // An empty name or a null source volume gives -1 and is logged under the function's name.
    EXPECT_EQ(CheckTargetFolderSize("", nullptr, "/volume1", "/volume2"), -1);
    EXPECT_EQ(CheckTargetFolderSize("mysql", nullptr, nullptr, "/volume2"), -1);
    EXPECT_TRUE(fixture::SyslogHas("CheckTargetFolderSize("));
}

TEST(ServiceVolumeSet, SharesAndFolders)
{
    Unit();
    QORVSERVICE service;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_SURVEILLANCE, &service), 0);
    // Surveillance gets a read-only share with admin on the read list. Web below gets a read-write
    // share with admin on the write list.
    ASSERT_EQ(QORVServiceVolumeSet(&service, "/volume1/surveillance"), 0) << std::hex << QLIBCErrGet();
    {
        Share share("surveillance");
        ASSERT_NE(share.p, nullptr);
        EXPECT_STREQ(share.p->szPath, "/volume1/surveillance");
        EXPECT_STREQ(share.p->szReadList, "admin");
        EXPECT_STREQ(share.p->szWriteList, "");
        EXPECT_EQ(share.p->fType, QORV_SHARE_FTYPE_RO);
    }
    EXPECT_EQ(QORVServiceVolumeSet(&service, "/volume1/surveillance"), 0) << "an existing share is no failure";

    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_WEB, &service), 0);
    ASSERT_EQ(QORVServiceVolumeSet(&service, "/volume1/web"), 0);
    {
        Share share("web");
        ASSERT_NE(share.p, nullptr);
        EXPECT_STREQ(share.p->szWriteList, "admin");
        EXPECT_STREQ(share.p->szReadList, "");
        EXPECT_EQ(share.p->fType, QORV_SHARE_FTYPE_RW);
    }

    // A folder replaces a file in its way.
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_PGSQL, &service), 0);
    // A regular file at /volume2/@database is replaced by a folder, and both folders get mode 0755
    // and that owner.
    fixture::WriteFile("/volume2/@database", "in the way");
    ASSERT_EQ(QORVServiceVolumeSet(&service, "/volume2/@database/pgsql"), 0);
    EXPECT_EQ(ModeOwner("/volume2/@database"), "0755 1024:100");
    EXPECT_EQ(ModeOwner("/volume2/@database/pgsql"), "0755 1024:100");

    // An empty path, a null service and share type 3 all give -1, and the last makes no folder;
    // the code is checked only after the last.
    EXPECT_EQ(QORVServiceVolumeSet(&service, ""), -1);
    EXPECT_EQ(QORVServiceVolumeSet(nullptr, "/volume1/x"), -1);
    service.iShareType = 3;
    EXPECT_EQ(QORVServiceVolumeSet(&service, "/volume1/x"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_FALSE(fixture::Exists("/volume1/x"));
}

TEST(ServiceShareRemove, OnlyTheServicesOwnFolderOnAVolume)
{
    Unit();
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare", "size=4m");
    const struct {
        const char *szTarget;
        bool blRemoved;
    } cases[] = {
        {"/volume1/@download", true},         {"/volumeUSB1/usbshare/@download", true}, {"/tmp/precious", false},
        {"/volume1/public/@download", false}, {"/volume1/../tmp/@download", false},     {"/volume1/@downloads", false},
    };
    // Each target gets a file and a link. Only a folder standing directly on a volume with the
    // name exactly @download is removed. Ones under /tmp, inside a share, reached through "..", or
    // with a longer name stay.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szTarget);
        fixture::WriteFile(std::string(c.szTarget) + "/file", "x");
        SetServiceLink(QORV_SERVICE_DOWNLOAD, c.szTarget);
        QORVSERVICE service;
        ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_DOWNLOAD, &service), 1);
        // 0 whether or not anything was removed.
        EXPECT_EQ(QORVServiceShareRemove(&service), 0);
        EXPECT_EQ(fixture::Exists(std::string(c.szTarget) + "/file"), !c.blRemoved);
        EXPECT_EQ(fixture::Exists(c.szTarget), !c.blRemoved);
    }

    // The database folder, and nothing for a link to nothing.
    Data("/volume2/@database/mysql");
    SetServiceLink(QORV_SERVICE_MYSQL, "/volume2/@database/mysql");
    QORVSERVICE service;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_MYSQL, &service), 1);
    EXPECT_EQ(QORVServiceShareRemove(&service), 0);
    EXPECT_FALSE(fixture::Exists("/volume2/@database/mysql"));
    // Only mysql goes; its @database parent stays. Removing again through a link to nothing still
    // gives 0.
    EXPECT_TRUE(fixture::Exists("/volume2/@database"));
    EXPECT_EQ(QORVServiceShareRemove(&service), 0);
    EXPECT_EQ(QORVServiceShareRemove(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(ServiceShareRemove, ServiceShareIsDeletedWithItsFolder)
{
    Unit();
    ASSERT_EQ(QORVServiceSet(QORV_SERVICE_WEB, "/volume2"), 0) << std::hex << QLIBCErrGet();
    fixture::WriteFile("/volume2/web/index.html", "x");
    QORVSERVICE service;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_WEB, &service), 1);
    // Removal deletes the share record, its folder and its smb.conf section.
    ASSERT_EQ(QORVServiceShareRemove(&service), 0) << std::hex << QLIBCErrGet();
    EXPECT_EQ(Share("web").p, nullptr);
    EXPECT_FALSE(fixture::Exists("/volume2/web"));
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_FALSE(tp.sections.count("web"));

    QLIBCErrSetCode(0);
    // With the share gone, a second removal fails with 0x1400, unlike a folder service, whose link
    // to nothing gives 0.
    EXPECT_EQ(QORVServiceShareRemove(&service), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1400);
}

TEST(ServiceVolumeGetByShare, ParentOfTheSharePath)
{
    Unit();
    ASSERT_EQ(QORVServiceSet(QORV_SERVICE_WEB, "/volume2"), 0);
    char szVolume[52] = {};
    // 1 when the share exists, with the parent of its path as the volume; 0 for a share not
    // present; -1 and a log entry for a zero buffer size.
    EXPECT_EQ(QORVServiceVolumeGetByShare("web", szVolume, sizeof(szVolume)), 1);
    EXPECT_STREQ(szVolume, "/volume2");
    EXPECT_EQ(QORVServiceVolumeGetByShare("photo", szVolume, sizeof(szVolume)), 0);
    EXPECT_EQ(QORVServiceVolumeGetByShare("web", szVolume, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_TRUE(fixture::SyslogHas("Bad parameters"));
}

} // namespace
