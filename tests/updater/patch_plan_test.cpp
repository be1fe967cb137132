// Flash patch planning over the junior and standard flash layouts: which
// rows are written, their block balances, and the resize when an image
// outgrows its partition.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "patch_plan.h"
#include "updater_checks.h"

namespace
{

// Expected state of one planned row. Start and size are given in erase blocks relative to the
// partition's FIS entry, so a case needs no absolute addresses: {"rd.gz", 1, -1, 1, 1, -1} means
// the row starts one block after its entry's base and is one block smaller than the entry's size.
struct ExpectRow {
    const char *part;
    int balance;
    int delta;
    int fneedupdate;
    int startBlocks; // blocks after the layout's own start of the partition
    int sizeBlocks;  // blocks more or fewer than the layout's own size
};

// LayOut builds the flash and resets the run state. Image puts files in the scratch patch folder,
// Plan runs the planner over the FIS entries read back, and Row, Fis and ExpectRows read the
// result. LayOut must run before each Plan.
class PatchPlan : public testing::Test
{
  protected:
    // Lays out the flash and loads the layout's tables into the run state.
    void LayOut(bool junior, std::vector<fixture::FlashPartition> parts = {})
    {
        fixture::Flash flash;
        flash.junior = junior;
        flash.eraseSize = kErase;
        // An empty list means the layout's default partitions. A given list replaces them whole,
        // in flash order.
        flash.partitions = parts.empty() ? fixture::DefaultFlashPartitions(junior, kErase) : parts;
        fixture::LayOutFlash(flash);
        layout = flash.partitions;
        const UPDTPatchInfo *table = junior ? gJuniorPatchTable : gStandardPatchTable;
        const PartitionDeviceEntry *devices = junior ? gJuniorPartitionDevices : gStandardPartitionDevices;
        // Six rows for the junior layout and eight for the standard one, one per partition of the
        // default layouts.
        gnPatchEntries = junior ? 6 : 8;
        // Planning rewrites gPatchInfo in place, so each LayOut copies the layout's table afresh.
        // Without the copy, an earlier case's balances and moves would carry into the next one.
        memcpy(gPatchInfo, table, sizeof(UPDTPatchInfo) * (gnPatchEntries + 1));
        memcpy(gPartitionDevices, devices, sizeof(PartitionDeviceEntry) * (gnPatchEntries + 1));
        // Cleared so that a later check of gEraseBlockSize shows the value planning set itself,
        // not one left by an earlier case.
        gEraseBlockSize = 0;
        // Emptied so that no image from an earlier case is taken as part of this patch.
        fixture::RemoveTree(kScratchPatch);
        fixture::MakeDirs(kScratchPatch);
        snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", kScratchPatch);

        size_t cb = 0;
        // The FIS directory is the last partition in both layouts: index 5 of six, or 7 of eight.
        const char *fisDevice = junior ? "/dev/mtd5" : "/dev/mtd7";
        // First call with no buffer: it returns the entry count and sets cb to the bytes needed.
        // The second call then fills fis.
        int n = QORVMTDGetPartitionInfo(fisDevice, nullptr, 0, &cb);
        ASSERT_EQ(n, static_cast<int>(layout.size()));
        fis.resize(n);
        ASSERT_EQ(QORVMTDGetPartitionInfo(fisDevice, fis.data(), cb, &cb), n);
    }
    void Image(const std::string &file, size_t cb)
    {
        fixture::WriteFile(std::string(kScratchPatch) + "/" + file, Bytes(cb));
    }
    // Deterministic content, so equal sizes give equal images.
    static std::string Bytes(size_t cb) { return fixture::FlashPattern("image", cb); }

    int Plan() { return UPDTInitPatchInfo(fis.data(), static_cast<int>(fis.size())); }

    // Searches only the gnPatchEntries rows. The throw makes gtest fail the test on a mistyped
    // name instead of reading past the table.
    const UPDTPatchInfo &Row(const char *part)
    {
        for (int i = 0; i < gnPatchEntries; ++i) {
            if (strcmp(gPatchInfo[i].part, part) == 0) {
                return gPatchInfo[i];
            }
        }
        throw std::runtime_error(std::string("no row ") + part);
    }
    const FISDirectoryEntry &Fis(const char *part)
    {
        // Matches the entry name exactly, unlike the planner's own case-insensitive lookup.
        for (const FISDirectoryEntry &e : fis) {
            if (strcmp(e.name, part) == 0) {
                return e;
            }
        }
        throw std::runtime_error(std::string("no FIS entry ") + part);
    }
    void ExpectRows(const std::vector<ExpectRow> &rows)
    {
        for (const ExpectRow &want : rows) {
            const UPDTPatchInfo &row = Row(want.part);
            const FISDirectoryEntry &entry = Fis(want.part);
            EXPECT_EQ(row.balance, want.balance) << want.part << ": balance";
            EXPECT_EQ(row.delta, want.delta) << want.part << ": delta";
            EXPECT_EQ(row.fneedupdate, want.fneedupdate) << want.part << ": fneedupdate";
            EXPECT_EQ(row.start, entry.ulFlashBase + want.startBlocks * kErase) << want.part << ": start";
            EXPECT_EQ(row.size, entry.ulSize + want.sizeBlocks * kErase) << want.part << ": size";
        }
    }

    std::vector<fixture::FlashPartition> layout;
    std::vector<FISDirectoryEntry> fis;
};

} // namespace

TEST_F(PatchPlan, OnlyTheImagesOfThePatchAreWritten)
{
    // Both layouts get a zImage of 15 * kErase + 1 bytes. That rounds up to 16 blocks, which the
    // log below shows as the partition's nblock with balance 0.
    for (bool junior : {true, false}) {
        LayOut(junior);
        Image("zImage", 15 * kErase + 1);
        ASSERT_EQ(Plan(), 0);
        EXPECT_EQ(gEraseBlockSize, kErase);
        const UPDTPatchInfo &z = Row("zImage");
        EXPECT_EQ(z.datalen, 15 * kErase + 1);
        for (const fixture::FlashPartition &p : layout) {
            const UPDTPatchInfo &row = Row(p.name.c_str());
            bool written = p.name == "zImage";
            EXPECT_EQ(row.fneedupdate, written ? 1 : 0) << p.name;
            EXPECT_EQ(row.start, Fis(p.name.c_str()).ulFlashBase) << p.name;
            EXPECT_EQ(row.size, p.blocks * kErase) << p.name;
            // A row with no image keeps its FIS data length. Its balance is its blocks less the
            // data rounded up to blocks: 16 blocks holding 10 * kErase + 1 bytes gives 16 - 11 =
            // 5.
            if (!written) {
                EXPECT_EQ(row.datalen, p.dataLength) << p.name << ": the FIS data length";
                EXPECT_EQ(row.balance, static_cast<int>(p.blocks - (p.dataLength + kErase - 1) / kErase)) << p.name;
            }
        }
        EXPECT_EQ(UPDTHasNegativeBalance(gPatchInfo, gnPatchEntries), 0);
        EXPECT_TRUE(fixture::SyslogHas("file [rd.bin] not included in the patch package "));
        // datalen 0x0000F001 is 15 * 4096 + 1, the image size logged in hex.
        EXPECT_TRUE(fixture::SyslogHas("PATCHINFO: part[zImage] file[zImage] start = [0x" +
                                       std::string(junior ? "F8004000" : "F8004000") + "] size[0x65536] datalen=[0x" +
                                       "0000F001] nblock[16] balance[0] fneedupdate[1]"));
    }
}

// The junior zImage partition has 16 blocks, and any partial block counts as a whole one. 16 *
// kErase + 1 bytes need 17 blocks, so the balance is -1; a single byte still takes one block,
// leaving 15.
TEST_F(PatchPlan, ImageBlocksRoundUp)
{
    struct Case {
        size_t cb;
        int balance;
    } cases[] = {{16 * kErase, 0}, {16 * kErase + 1, -1}, {15 * kErase, 1}, {1, 15}};
    for (const Case &c : cases) {
        LayOut(true);
        Image("zImage", c.cb);
        ASSERT_EQ(Plan(), 0);
        EXPECT_EQ(Row("zImage").balance, c.balance) << "image of " << c.cb << " bytes in 16 blocks";
    }
}

TEST_F(PatchPlan, ResizeTables)
{
    using Parts = std::vector<fixture::FlashPartition>;
    // The standard default layout with only AllLib.tgz (index 3) given another data length, which
    // sets how many blocks it can spare.
    auto standard = [](size_t allLibData) {
        Parts p = fixture::DefaultFlashPartitions(false, kErase);
        p[3].dataLength = allLibData;
        return p;
    };
    struct Case {
        const char *what;
        bool junior;
        Parts parts; // empty: the layout's defaults
        std::map<std::string, size_t> images;
        // Result of ErrUPDTAdjustPartitionSize: 0 when every shortfall was covered, -1 otherwise.
        int adjust; // result of the resize
        // Balances and deltas here are after the resize. Rows not listed are not checked.
        std::vector<ExpectRow> rows;
    } cases[] = {
        {"zImage grows a block, rd.gz has two to spare (junior)",
         true,
         {},
         {{"zImage", 17 * kErase}},
         0,
         {{"RedBoot", 0, 0, 0, 0, 0},
          {"zImage", 0, 1, 1, 0, 1},
          {"rd.gz", 1, -1, 1, 1, -1},
          {"vendor", 0, 0, 0, 0, 0}}},
        {"equal spare: the earlier partition gives (standard)",
         false,
         {},
         {{"zImage", 17 * kErase}},
         0,
         {{"zImage", 0, 1, 1, 0, 1}, {"rd.gz", 1, -1, 1, 1, -1}, {"AllLib.tgz", 2, 0, 0, 0, 0}}},
        {"the partition with most to spare gives, those between shift",
         false,
         standard(7 * kErase),
         {{"zImage", 17 * kErase}},
         0,
         {{"zImage", 0, 1, 1, 0, 1},
          {"rd.gz", 2, 0, 1, 1, 0},
          {"AllLib.tgz", 4, -1, 1, 1, -1},
          {"vendor", 0, 0, 0, 0, 0}}},
        {"two growing images, one donor after both",
         false,
         standard(2 * kErase),
         {{"zImage", 18 * kErase}, {"rd.bin", 25 * kErase}},
         0,
         {{"zImage", 0, 2, 1, 0, 2}, {"rd.gz", 0, 1, 1, 2, 1}, {"AllLib.tgz", 7, -3, 1, 3, -3}}},
        {"a partition in front gives: the grown one moves back",
         true,
         {{"RedBoot", 4, 4 * kErase},
          {"zImage", 16, 10 * kErase},
          {"rd.gz", 24, 24 * kErase},
          {"vendor", 1, 300},
          {"RedBoot Config", 1, kErase},
          {"FIS Directory", 1, kErase}},
         {{"rd.bin", 25 * kErase}},
         0,
         {{"zImage", 5, -1, 1, 0, -1}, {"rd.gz", 0, 1, 1, -1, 1}, {"vendor", 0, 0, 0, 0, 0}}},
        {"no movable partition has a block to spare", true, {}, {{"zImage", 20 * kErase}}, -1, {}},
        {"fixed partitions never give, whatever they have",
         false,
         {{"RedBoot", 4, 4 * kErase},
          {"zImage", 16, 16 * kErase},
          {"rd.gz", 24, 24 * kErase},
          {"AllLib.tgz", 12, 12 * kErase},
          {"vendor", 8, 300},
          {"qorvcfg", 8, 1},
          {"RedBoot Config", 1, kErase},
          {"FIS Directory", 1, kErase}},
         {{"zImage", 17 * kErase}},
         -1,
         {}},
    };
    // In case four, zImage needs 2 more blocks and rd.gz 1 more, so AllLib.tgz gives 3 (delta -3,
    // start +3). rd.gz starts 2 blocks later because zImage grew by 2 in front of it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOut(c.junior, c.parts);
        for (const auto &[file, cb] : c.images) {
            Image(file, cb);
        }
        // Planning succeeds even with a negative balance. Each case must have at least one
        // shortfall before the resize is tried.
        ASSERT_EQ(Plan(), 0);
        ASSERT_EQ(UPDTHasNegativeBalance(gPatchInfo, gnPatchEntries), 1);
        ASSERT_EQ(ErrUPDTAdjustPartitionSize(gPatchInfo, gnPatchEntries), c.adjust);
        ExpectRows(c.rows);
        // In the fifth case, the zImage partition in front shrinks by a block, so rd.gz starts one
        // block earlier and grows by one. zImage is marked for writing although the patch has no
        // zImage.
        if (c.adjust == 0) {
            EXPECT_EQ(UPDTHasNegativeBalance(gPatchInfo, gnPatchEntries), 0);
            // The moved partitions still tile the flash without a gap.
            for (int i = 0; i + 1 < gnPatchEntries; ++i) {
                // Rows are in flash order, so each row must end where the next begins.
                EXPECT_EQ(gPatchInfo[i].start + gPatchInfo[i].size, gPatchInfo[i + 1].start) << gPatchInfo[i].part;
            }
        } else {
            EXPECT_TRUE(fixture::SyslogHas("negative balance"));
        }
    }
}

TEST_F(PatchPlan, PlanningFailures)
{
    LayOut(true);
    Image("rd.bin", 48 * kErase);
    // 48 blocks of image exceed the junior flash, and planning stops before any row is planned.
    EXPECT_EQ(Plan(), -1) << "an image larger than the whole flash";
    EXPECT_TRUE(fixture::SyslogHas("the binary size exceeds flash size limit(total = 48)"));

    LayOut(true);
    // Renaming FIS entry 2 leaves the rd.gz row with no directory entry.
    strncpy(fis[2].name, "ramdisk", sizeof(fis[2].name));
    EXPECT_EQ(Plan(), -1) << "a row whose partition the directory lacks";
    EXPECT_TRUE(fixture::SyslogHas("get idx of partition 2 [rd.gz] fail"));

    LayOut(true);
    // Swapping the bases of the boot loader (entry 0) and the directory (entry 5) makes planning
    // log a zero flash size and fail.
    std::swap(fis[0].ulFlashBase, fis[5].ulFlashBase);
    EXPECT_EQ(Plan(), -1) << "the boot loader behind the directory";
    EXPECT_TRUE(fixture::SyslogHas("flashsize == 0"));

    LayOut(true);
    // /dev/mtd5 is the junior FIS directory's device. Without it, device info cannot be read.
    unlink("/dev/mtd5");
    EXPECT_EQ(Plan(), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to get device info"));

    // A zero count or a null directory is refused with the same log line.
    EXPECT_EQ(UPDTInitPatchInfo(fis.data(), 0), -1);
    EXPECT_EQ(UPDTInitPatchInfo(nullptr, 6), -1);
    EXPECT_TRUE(fixture::SyslogHas("parameter error "));
}

TEST_F(PatchPlan, BootLoaderIsWrittenOnlyWhenItDiffers)
{
    LayOut(true);
    // An image equal to the boot loader's data on flash, so its checksum matches once padded.
    std::string onFlash = fixture::FlashPattern("RedBoot", layout[0].dataLength);
    fixture::WriteFile(std::string(kScratchPatch) + "/RedBoot.msys", onFlash);
    fixture::WriteFile("/tmp/victim", "keep\n");
    // The work file's name is taken in advance by a link to a file with known content.
    ASSERT_EQ(symlink("/tmp/victim", UPDT_IMAGE_BUFFER), 0);
    ASSERT_EQ(Plan(), 0);
    EXPECT_EQ(Row("RedBoot").fneedupdate, 0) << "the padded image has the flash's CRC";
    EXPECT_TRUE(fixture::SyslogHas("Skipping RedBoot.msys due to the checksum matches"));
    EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "keep\n") << "a link at the work file's name must not be followed";
    EXPECT_FALSE(fixture::Exists(UPDT_IMAGE_BUFFER)) << "the copy is removed";

    LayOut(true);
    std::string newer = onFlash;
    // Flipping one bit at byte 100 changes the CRC, so the boot loader must be written, with
    // datalen the new file's size.
    newer[100] ^= 1;
    fixture::WriteFile(std::string(kScratchPatch) + "/RedBoot.msys", newer);
    ASSERT_EQ(Plan(), 0);
    EXPECT_EQ(Row("RedBoot").fneedupdate, 1);
    EXPECT_EQ(Row("RedBoot").datalen, newer.size());
    EXPECT_FALSE(fixture::Exists(UPDT_IMAGE_BUFFER));

    // A flash whose boot loader cannot be read back is no match.
    LayOut(true);
    fixture::WriteFile(std::string(kScratchPatch) + "/RedBoot.msys", onFlash);
    // /dev/mtd0 is the boot loader's partition, index 0 of the layout.
    unlink("/dev/mtd0");
    ASSERT_EQ(Plan(), 0);
    EXPECT_EQ(Row("RedBoot").fneedupdate, 1);
    EXPECT_TRUE(fixture::SyslogHas("Fail to get checksum of /dev/mtd0"));
}

TEST(PatchTables, NamesDevicesAndFixedPartitions)
{
    memcpy(gPartitionDevices, gStandardPartitionDevices, sizeof(gStandardPartitionDevices));
    // Device lookup ignores case ("fis directory" finds "FIS Directory") but needs the whole name,
    // so "AllLib" is unknown and logged.
    EXPECT_STREQ(SzUPDTGetDeviceByName("fis directory"), "/dev/mtd7");
    EXPECT_STREQ(SzUPDTGetDeviceByName("AllLib.tgz"), "/dev/mtd3");
    EXPECT_EQ(SzUPDTGetDeviceByName("AllLib"), nullptr);
    EXPECT_TRUE(fixture::SyslogHas("unknown partition name [AllLib]"));
    memcpy(gPartitionDevices, gJuniorPartitionDevices, sizeof(gJuniorPartitionDevices));
    EXPECT_STREQ(SzUPDTGetDeviceByName("FIS Directory"), "/dev/mtd5");
    // The junior layout has no AllLib.tgz partition.
    EXPECT_EQ(SzUPDTGetDeviceByName("AllLib.tgz"), nullptr);
    EXPECT_EQ(SzUPDTGetDeviceByName(nullptr), nullptr);

    // The fixed-partition test ignores case ("VENDOR") and needs the whole name, so "RedBoot
    // Config2" counts as movable.
    for (const char *fixed : {"qorvcfg", "VENDOR", "RedBoot Config", "fis directory"}) {
        EXPECT_EQ(UPDTIsFixedPartition(fixed), 1) << fixed;
    }
    for (const char *movable : {"RedBoot", "zImage", "rd.gz", "AllLib.tgz", "RedBoot Config2"}) {
        EXPECT_EQ(UPDTIsFixedPartition(movable), 0) << movable;
    }

    FISDirectoryEntry entries[2] = {};
    // The entries are zero-filled, so copying 13 bytes leaves the name terminated.
    memcpy(entries[0].name, "FIS directory", 13);
    memcpy(entries[1].name, "0123456789abcdef", 16); // a name filling its field
    EXPECT_EQ(GetIdxByName("FIS Directory", entries, 2), 0);
    // A name using all 16 bytes with no terminator still matches, ignoring case. A longer name or
    // a prefix ("FIS") does not.
    EXPECT_EQ(GetIdxByName("0123456789ABCDEF", entries, 2), 1);
    EXPECT_EQ(GetIdxByName("0123456789abcdefX", entries, 2), -1);
    EXPECT_EQ(GetIdxByName("FIS", entries, 2), -1);
    EXPECT_EQ(GetIdxByName(nullptr, entries, 2), -1);
}

TEST(PatchTables, RowsFromTheFisDirectory)
{
    // Set by hand because no LayOut or Plan runs here, and the balance is counted in these blocks.
    gEraseBlockSize = kErase;
    FISDirectoryEntry e = {};
    e.ulFlashBase = 0xF8010000;
    e.ulSize = 8 * kErase;
    struct Case {
        uint32_t datalen;
        int balance;
    } cases[] = {{0, 8}, {1, 7}, {kErase, 7}, {3 * kErase + 1, 4}, {8 * kErase, 0}, {9 * kErase, -1}};
    for (const Case &c : cases) {
        e.ulDataLength = c.datalen;
        // Every field starts nonzero, so each check below proves the field was overwritten, with
        // delta and fneedupdate reset to 0.
        UPDTPatchInfo row = {"zImage", "zImage", 1, 2, 3, 4, 5, 1, 1};
        ASSERT_EQ(UPDTPatchInfoFromFIS(&row, &e), 0);
        EXPECT_EQ(row.balance, c.balance) << "data length " << c.datalen;
        EXPECT_EQ(row.start, 0xF8010000u);
        EXPECT_EQ(row.size, 8 * kErase);
        EXPECT_EQ(row.datalen, c.datalen);
        EXPECT_EQ(row.delta, 0);
        EXPECT_EQ(row.fneedupdate, 0);
    }
}

TEST(PatchTables, GetCksumGivesWhatCksumPrints)
{
    fixture::WriteFile("/tmp/image", fixture::FlashPattern("x", 70000));
    fixture::RunResult r = fixture::Run({"cksum", "/tmp/image"});
    char szCrc[16], szSize[16];
    ASSERT_EQ(UPDTGetCksum("/tmp/image", szCrc, sizeof(szCrc), szSize, sizeof(szSize)), 0);
    // The CRC and size texts, joined as cksum joins them, must equal its output line exactly.
    EXPECT_EQ(std::string(szCrc) + " " + szSize + " /tmp/image\n", r.out);
    // A CRC buffer of 3 bytes cannot hold the text, and the call fails rather than cut it short.
    EXPECT_EQ(UPDTGetCksum("/tmp/image", szCrc, 3, szSize, sizeof(szSize)), -1) << "a CRC text too long for its buffer";
    EXPECT_EQ(UPDTGetCksum("/tmp/none", szCrc, sizeof(szCrc), szSize, sizeof(szSize)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Fail to get checksum of /tmp/none"));
}
