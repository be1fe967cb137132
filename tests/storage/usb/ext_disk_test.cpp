// Records of external disks from real mounts: shares named from the mount
// path, display names, the card reader, backup disks, and the mount-line
// rules that cannot be mounted here, on the family's line parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../../lib/storage/usb/qorv_usb_int.h"
#include "fixture.h"
#include "fixture_usb.h"
#include "qlib_err.h"
#include "qorv_usb.h"

namespace
{

// Heap-allocates a record and fills it for one device. A non-zero return is reported as a test
// failure that names the device, but the record is still returned so that later checks run on
// whatever was filled.
std::unique_ptr<DISK_VOL_INFO> DiskRecord(const char *name, int usb)
{
    auto disk = std::make_unique<DISK_VOL_INFO>();
    EXPECT_EQ(QORVVolumePartsInfoGetByDev(name, disk.get(), usb), 0) << name;
    return disk;
}

} // namespace

TEST(ExtDiskRecord, WholeUsbDiskIsNamedAfterItsNumber)
{
    // USB disk number 2, mounted whole: the partition number is -1, and the share name "usbshare2"
    // joins the folder name to the disk number.
    fixture::ExternalDisk("sdq", true, 2, "GUID-Q");
    fixture::MountExternal("/dev/sdq", "/volumeUSB2/usbshare");
    auto disk = DiskRecord("sdq", 1);
    EXPECT_EQ(disk->nStatus, 0);
    EXPECT_EQ(disk->nDispNum, 2);
    EXPECT_STREQ(disk->szName, "USB Disk 2");
    // The disk's 64 MB comes from the device, while the partition's 4 MB total and 0 used come
    // from the tmpfs mount.
    EXPECT_EQ(disk->ullTotalMB, 64u);
    ASSERT_EQ(disk->nParts, 1);
    const PART_VOL_INFO &part = disk->aParts[0];
    EXPECT_EQ(part.nPart, -1);
    EXPECT_STREQ(part.stVol.szShareName, "usbshare2");
    EXPECT_STREQ(part.stVol.szDispName, "USB Disk 2");
    EXPECT_STREQ(part.stVol.szMountPath, "/volumeUSB2/usbshare");
    EXPECT_STREQ(part.stVol.szFsType, "tmpfs");
    EXPECT_EQ(part.stVol.ullTotalMB, 4u);
    EXPECT_EQ(part.stVol.ullUsedMB, 0u);
    EXPECT_EQ(part.stVol.blMounted, 1);
    // This compares pointers, so the share-name table points into the partition's own field rather
    // than into a copy.
    EXPECT_EQ(disk->apszShareName[0], part.stVol.szShareName);

    // The per-device query repeats the names and mount of the disk's first and only part.
    EXT_VOL_INFO vol;
    ASSERT_EQ(QORVDiskUSBDevGetVolInfo("sdq", &vol), 0);
    EXPECT_STREQ(vol.szShareName, "usbshare2");
    EXPECT_STREQ(vol.szDispName, "USB Disk 2");
    EXPECT_STREQ(vol.szMountPath, "/volumeUSB2/usbshare");
    EXPECT_EQ(vol.ullTotalMB, 4u);
}

TEST(ExtDiskRecord, PartitionsOfAnEsataDisk)
{
    // false makes this an eSATA disk; its name "External SATA Disk1" has no space before the
    // number, unlike "USB Disk 2".
    fixture::ExternalDisk("sdt", false, 1, "GUID-T");
    fixture::MountExternal("/dev/sdt1", "/volumeSATA1/satashare1-1");
    // The second mount is given a size of 8, which shows up as that partition's ullTotalMB.
    fixture::MountExternal("/dev/sdt2", "/volumeSATA1/satashare1-2", 8, "");
    auto disk = DiskRecord("sdt", 0);
    EXPECT_STREQ(disk->szName, "External SATA Disk1");
    ASSERT_EQ(disk->nParts, 2);
    EXPECT_EQ(disk->aParts[0].nPart, 1);
    EXPECT_EQ(disk->aParts[1].nPart, 2);
    EXPECT_STREQ(disk->aParts[0].stVol.szShareName, "satashare1-1");
    EXPECT_STREQ(disk->aParts[1].stVol.szShareName, "satashare1-2");
    EXPECT_STREQ(disk->aParts[1].stVol.szDispName, "External SATA Disk1 Partition 2");
    EXPECT_EQ(disk->aParts[1].stVol.ullTotalMB, 8u);

    EXT_VOL_INFO vol;
    // The SATA query reports the first partition's mount path and size, with a display name that
    // carries no number.
    ASSERT_EQ(QORVSATAGetVolInfo("sdt", &vol), 0);
    EXPECT_STREQ(vol.szDispName, "External SATA Disk");
    EXPECT_STREQ(vol.szMountPath, "/volumeSATA1/satashare1-1");
    EXPECT_EQ(vol.ullTotalMB, 4u);
}

TEST(ExtDiskRecord, CardReaderIsSdshareOneWhateverItsNumber)
{
    fixture::ExternalDisk("sdu", true, 3, "GUID-U");
    // A device path in /tmp/cardreader turns sdu into the card reader: it is named "SD Card 1"
    // with share "sdshare1", although its disk number is 3.
    fixture::WriteFile("/tmp/cardreader", "/devices/platform/usb-storage/host20\n");
    fixture::MountExternal("/dev/sdu", "/volumeUSB3/usbshare");
    auto disk = DiskRecord("sdu", 1);
    EXPECT_STREQ(disk->szName, "SD Card 1");
    ASSERT_EQ(disk->nParts, 1);
    EXPECT_STREQ(disk->aParts[0].stVol.szShareName, "sdshare1");
    EXPECT_STREQ(disk->aParts[0].stVol.szDispName, "SD Card 1");
}

// Disks 1 and 12 share the leading "usbshare1"; each must keep its own share, so a prefix match
// would fail here.
TEST(ExtDiskRecord, DisksOneAndTwelveKeepTheirOwnShares)
{
    fixture::ExternalDisk("sdq", true, 1, "GUID-1");
    fixture::ExternalDisk("sdr", true, 12, "GUID-12");
    fixture::MountExternal("/dev/sdq1", "/volumeUSB1");
    fixture::MountExternal("/dev/sdr1", "/volumeUSB12");
    auto one = DiskRecord("sdq", 1);
    auto twelve = DiskRecord("sdr", 1);
    ASSERT_EQ(one->nParts, 1);
    ASSERT_EQ(twelve->nParts, 1);
    // Mounted at the bare "/volumeUSB1", the share path gets "/usbshare" appended and the share
    // name is "usbshare" plus the disk number.
    EXPECT_STREQ(one->aParts[0].stVol.szShareName, "usbshare1");
    EXPECT_STREQ(one->aParts[0].stVol.szSharePath, "/volumeUSB1/usbshare");
    EXPECT_STREQ(twelve->aParts[0].stVol.szShareName, "usbshare12");
    EXPECT_STREQ(twelve->aParts[0].stVol.szDispName, "USB Disk 12 Partition 1");

    EXT_VOL_INFO vol;
    ASSERT_EQ(QORVDiskUSBDevGetVolInfo("sdr", &vol), 0);
    EXPECT_STREQ(vol.szShareName, "usbshare12");
    EXPECT_STREQ(vol.szDispName, "USB Disk 12");
}

TEST(ExtDiskRecord, PreparedBackupDiskNotMounted)
{
    fixture::ExternalDisk("sdq", true, 1, "GUID-B");
    // The layout is written but nothing is mounted: there are no parts, and the disk is still
    // flagged as a backup disk with vfat as its file-system name.
    fixture::BackupDiskLayout("sdq", 0x0B, 16065, true);
    auto disk = DiskRecord("sdq", 1);
    EXPECT_EQ(disk->nParts, 0);
    EXPECT_EQ(disk->blBackupDisk, 1);
    EXPECT_STREQ(disk->szFsName, "vfat");

    unsigned char work[512];
    int fsId = -1;
    // This passes "/dev/sdq" while BackupDiskTest passes "sdq", so both forms of the name are
    // accepted.
    EXPECT_EQ(QORVUSBBkpIsDevBkpDisk("/dev/sdq", work, &fsId), 0);
    EXPECT_EQ(fsId, 1);
}

TEST(ExtDiskRecord, BackupDiskTest)
{
    // The accepted rows share a start of 16065 and a present mark; changing the start, dropping
    // the mark, or using type 0x05 gives -1.
    struct Case {
        unsigned char type;
        unsigned start;
        bool mark;
        int result;
    } cases[] = {
        {0x07, 16065, true, 0},   {0x83, 16065, true, 0},
        {0x83, 2048, true, -1}, // a plain Linux disk, whatever its mark
        {0x0B, 16065, false, -1}, {0x05, 16065, true, -1},
    };
    fixture::ExternalDisk("sdq", true, 1, "GUID-B");
    for (const Case &c : cases) {
        fixture::BackupDiskLayout("sdq", c.type, c.start, c.mark);
        unsigned char work[512];
        int fsId = -7;
        EXPECT_EQ(QORVUSBBkpIsDevBkpDisk("sdq", work, &fsId), c.result)
            << "type " << int(c.type) << " start " << c.start << " mark " << c.mark;
    }
    unsigned char work[512];
    int fsId;
    // A device that does not exist and a null name are both refused with -1.
    EXPECT_EQ(QORVUSBBkpIsDevBkpDisk("sdz", work, &fsId), -1);
    EXPECT_EQ(QORVUSBBkpIsDevBkpDisk(nullptr, work, &fsId), -1);
}

TEST(ExtDiskRecord, DiskWithoutNumberOrMountsAndBadArguments)
{
    // A USB disk with no number and no mounts: nDispNum is -1, the name ends in a bare space,
    // status is 2, and a log line names the device.
    fixture::AddDisk(fixture::UsbDisk("sdw"));
    auto disk = DiskRecord("sdw", 1);
    EXPECT_EQ(disk->nDispNum, -1);
    EXPECT_STREQ(disk->szName, "USB Disk ");
    EXPECT_EQ(disk->nStatus, 2);
    EXPECT_TRUE(fixture::SyslogHas("Dev:sdw cannot find PostfixNumber."));
    EXT_VOL_INFO vol;
    // The per-device query still succeeds, but it reports the disk as crashed with the same status
    // 2.
    ASSERT_EQ(QORVDiskUSBDevGetVolInfo("sdw", &vol), 0);
    EXPECT_STREQ(vol.szDispName, "USB Crashed disk");
    EXPECT_EQ(vol.nStatus, 2);
    EXPECT_EQ(QORVVolumePartsInfoGetByDev(nullptr, disk.get(), 1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVDiskUSBDevGetVolInfo("sdw", nullptr), -1);
    EXPECT_EQ(QORVSATAGetVolInfo(nullptr, &vol), -1);
}

TEST(ExtDiskRecord, SataTableListsADevice)
{
    // With no table the count is 0, and the first line is never counted, so only "sdt=x" brings it
    // to 1.
    fixture::RemoveTree("/tmp/satatab");
    EXPECT_EQ(QORVSATADevEnum(), 0);
    fixture::WriteFile("/tmp/satatab", "h\n");
    EXPECT_EQ(QORVSATADevEnum(), 0);
    fixture::WriteFile("/tmp/satatab", "h\nsdt=x\n");
    EXPECT_EQ(QORVSATADevEnum(), 1);
}

// fuseblk is shown as ntfs, and a "corrupt" option sets status 1. Tabs separate fields like spaces
// do; "sdaa1" is not a part of "sda". "x/dev/sdq12" matches only when anywhere is set, giving part
// 12. Lines with five or seven fields, the "none" aufs line and an empty line are all refused.
TEST(MountLine, RulesOfTheMountTable)
{
    struct Case {
        const char *line;
        bool parsed;
        const char *disk;
        bool anywhere;
        bool ofDisk;
        int part;
        const char *shownType;
        int status;
    } cases[] = {
        {"/dev/sdq1 /volumeUSB1/usbshare1-1 fuseblk rw,relatime 0 0\n", true, "sdq", false, true, 1, "ntfs", 0},
        {"/dev/sdq /volumeUSB1/usbshare vfat rw,corrupt 0 0\n", true, "sdq", false, true, -1, "vfat", 1},
        {"/dev/sdq1\t/volumeUSB1/usbshare1-1\text4\trw\t0\t0", true, "sdq", false, true, 1, "ext4", 0},
        {"/dev/sdaa1 /volumeUSB3/usbshare3-1 ext4 rw 0 0\n", true, "sda", true, false, 0, "ext4", 0},
        {"x/dev/sdq12 /volumeUSB1 ext4 rw 0 0\n", true, "sdq", true, true, 12, "ext4", 0},
        {"x/dev/sdq12 /volumeUSB1 ext4 rw 0 0\n", true, "sdq", false, false, 0, "ext4", 0},
        {"none /volumeUSB1/usbshare aufs rw 0 0\n", false, "", false, false, 0, "", 0},
        {"/dev/sdq1 /volumeUSB1 ext4 rw 0\n", false, "", false, false, 0, "", 0},
        {"/dev/sdq1 /volumeUSB1 ext4 rw 0 0 7\n", false, "", false, false, 0, "", 0},
        {"", false, "", false, false, 0, "", 0},
    };
    for (const Case &c : cases) {
        qorvusb::MountLine line;
        ASSERT_EQ(qorvusb::ParseMountLine(c.line, &line), c.parsed) << "[" << c.line << "]";
        if (!c.parsed) {
            continue;
        }
        // part starts at -5 so that a match that never writes it is caught; a whole-disk mount
        // writes -1.
        int part = -5;
        EXPECT_EQ(qorvusb::MountIsOfDisk(line, c.disk, c.anywhere, &part), c.ofDisk) << "[" << c.line << "]";
        if (c.ofDisk) {
            EXPECT_EQ(part, c.part) << "[" << c.line << "]";
        }
        EXPECT_EQ(qorvusb::ShownFsType(line.type), c.shownType);
        EXT_VOL_INFO vol{};
        // Sizes of "/" with the line's options: only the options matter here.
        qorvusb::MountLine root = line;
        std::string rootPath(1, '/');
        root.path.swap(rootPath);
        qorvusb::FillSizes(root, &vol);
        EXPECT_EQ(vol.nStatus, c.status) << "[" << c.line << "]";
    }
}

TEST(ExtDiskRecord, AMountPathTooLongForTheRecordIsRefusedNotCut)
{
    // 127 characters fit a field of the record with its terminator (here
    // the share folder below the mount); one more would leave a path
    // naming another folder.
    const std::string fits = "/volumeUSB1/" + std::string(127 - 9 - 12, 'f');
    // "/volumeUSB1/" is 12 characters, so fits is 12 + 106 = 118, and adding "/usbshare" reaches
    // 127. tooLong is 12 + 116 = 128, which is one past the limit.
    const std::string tooLong = "/volumeUSB2/" + std::string(128 - 12, 'x');
    fixture::ExternalDisk("sdq", true, 1, "GUID-Q");
    fixture::ExternalDisk("sdr", true, 2, "GUID-R");
    fixture::ExternalDisk("sdt", false, 1, "GUID-T");
    fixture::MountExternal("/dev/sdq1", fits);
    fixture::MountExternal("/dev/sdr1", tooLong);
    // "/volumeSATA1/" is 13 characters, so 13 + 115 again gives 128, one past the limit, on the
    // SATA path.
    fixture::MountExternal("/dev/sdt1", "/volumeSATA1/" + std::string(128 - 13, 's'));

    auto disk = DiskRecord("sdq", 1);
    ASSERT_EQ(disk->nParts, 1);
    // The mount path of exactly the largest size, and its share path, come back uncut.
    EXPECT_EQ(disk->aParts[0].stVol.szMountPath, fits);
    EXPECT_EQ(disk->aParts[0].stVol.szSharePath, fits + "/usbshare");

    auto cut = std::make_unique<DISK_VOL_INFO>();
    // Each error reset means the ERR_BUFFER_SIZE checked afterwards can only come from the call
    // that follows it.
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVVolumePartsInfoGetByDev("sdr", cut.get(), 1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXT_VOL_INFO vol;
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVDiskUSBDevGetVolInfo("sdr", &vol), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVVolumePartsInfoGetByDev("sdt", cut.get(), 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVSATAGetVolInfo("sdt", &vol), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    // The log line carries the full, uncut mount path.
    EXPECT_TRUE(fixture::SyslogHas("Dev:sdr the mount " + tooLong + " does not fit the record."));
}
