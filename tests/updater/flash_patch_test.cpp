// The flash write of a patch run on the emulated flash chip of both
// layouts: the backup of every partition, the write and read-back of the
// planned ones with their FIS entries, and the rollback that must leave
// every partition, its place on the chip and the FIS directory byte for
// byte as they were, whichever partition the write failed on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "flash_patch.h"
#include "patch_plan.h"
#include "updater_checks.h"

namespace
{

using ImageSizes = std::map<std::string, size_t>; // image file -> bytes
using Parts = std::vector<fixture::FlashPartition>;

// Extends data with 0xFF bytes, the value erased flash reads as, up to size; data longer than size
// is cut to size instead. For example Padded("ab", 4) gives "ab" followed by two 0xFF bytes.
std::string Padded(const std::string &data, size_t size)
{
    std::string s = data;
    s.resize(size, '\xFF');
    return s;
}

// The bytes come from the fixture's flash pattern keyed by "new " plus the file name and the
// length. Each image file therefore gets content of its own, and Written can compare a partition
// with the file read back.
std::string ImageBytes(const std::string &file, size_t cb)
{
    return fixture::FlashPattern("new " + file, cb);
}

// Each test drives one run through the updater's globals in a fixed order: LayOut, PutImages,
// Plan, and PutDirectoryImage when the patch carries a directory, then Backup, Patch and RollBack.
// LayOut must come first in every case, since the snapshot it takes of each device, its offset and
// the directory is what ExpectFlashAsBefore compares with.
class FlashPatch : public testing::Test
{
  protected:
    // Lays out the flash, loads the layout's tables into the run state and
    // remembers every partition as it is before the run.
    void LayOut(bool junior, const Parts &parts = {}, const std::string &patchFolder = kScratchPatch)
    {
        // The emulated chip is removed first, so a test that loops over cases never sees what the
        // last case wrote or moved.
        fixture::RemoveTree(PLAT_EMU_ROOT);
        fixture::Flash flash;
        flash.junior = junior;
        flash.eraseSize = kErase;
        flash.partitions = parts;
        fixture::LayOutFlash(flash);
        // An empty parts list makes the fixture lay out its defaults, so the same defaults are
        // fetched here to know which partitions were laid out.
        layout = parts.empty() ? fixture::DefaultFlashPartitions(junior, kErase) : parts;
        // Junior has 6 patch entries on /dev/mtd0 to /dev/mtd5 and standard 8 on /dev/mtd0 to
        // /dev/mtd7; the FIS directory is the last device of each.
        gnPatchEntries = junior ? 6 : 8;
        gszDevMtdPartition = junior ? "/dev/mtd5" : "/dev/mtd7";
        // Both tables are copied one row past the entries, gnPatchEntries + 1 rows, so 7 rows for
        // junior and 9 for standard.
        memcpy(gPatchInfo, junior ? gJuniorPatchTable : gStandardPatchTable,
               sizeof(UPDTPatchInfo) * (gnPatchEntries + 1));
        memcpy(gPartitionDevices, junior ? gJuniorPartitionDevices : gStandardPartitionDevices,
               sizeof(PartitionDeviceEntry) * (gnPatchEntries + 1));
        gEraseBlockSize = 0;
        // The progress counters are zeroed so the totals checked after Patch count this run only;
        // the progress file is removed below for the same reason.
        gullProgressDone = gullProgressTotal = 0;
        fixture::RemoveTree(patchFolder);
        fixture::MakeDirs(patchFolder);
        snprintf(gszUpdaterPath, sizeof(gszUpdaterPath), "%s", patchFolder.c_str());
        unlink(SZF_UPDATE_PROGRESS);

        size_t cb = 0;
        // The first call, with no buffer and size 0, returns the entry count and stores in cb the
        // bytes needed; the second fills fis with that many entries. Both counts must equal the
        // number of partitions laid out.
        int n = QORVMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &cb);
        ASSERT_EQ(n, static_cast<int>(layout.size()));
        fis.resize(n);
        ASSERT_EQ(QORVMTDGetPartitionInfo(gszDevMtdPartition, fis.data(), cb, &cb), n);
        before.clear();
        offsets.clear();
        // Row i of the layout sits on /dev/mtd<i>, so the snapshot keys both the content and the
        // chip offset by device name.
        for (size_t i = 0; i < layout.size(); ++i) {
            std::string dev = Device(i);
            before[dev] = fixture::ReadFile(dev);
            offsets[dev] = fixture::FlashOffset(dev);
        }
        // The directory is kept as parsed records, so the rollback check compares names, bases,
        // sizes and data lengths rather than raw bytes.
        directoryBefore = fixture::ReadFis(gszDevMtdPartition);
    }

    static std::string Device(size_t i) { return "/dev/mtd" + std::to_string(i); }

    void PutImages(const ImageSizes &images)
    {
        for (const auto &[file, cb] : images) {
            fixture::WriteFile(std::string(gszUpdaterPath) + "/" + file, ImageBytes(file, cb));
        }
    }

    // Plans the run and works out, on a copy, what the write will do with
    // the plan's resize, so the test knows which partitions are written.
    void Plan()
    {
        // UPDTInitPatchInfo fills gPatchInfo from the FIS entries and the images present. Only the
        // copy in planned is resized here; gPatchInfo stays as the init left it, for UPDTDoPatch
        // to resize on its own.
        ASSERT_EQ(UPDTInitPatchInfo(fis.data(), static_cast<int>(fis.size())), 0);
        memcpy(planned, gPatchInfo, sizeof(planned));
        // The resize runs only when some image outgrows its place; otherwise planned keeps the
        // init's bases and sizes.
        if (UPDTHasNegativeBalance(planned, gnPatchEntries)) {
            ASSERT_EQ(ErrUPDTAdjustPartitionSize(planned, gnPatchEntries), 0);
        }
    }

    // A new FIS directory image for the patch: the entries the write will
    // leave, so writing it keeps the directory true.
    void PutDirectoryImage()
    {
        // One 256-byte entry per plan row, taken from the current FIS entry of the same name with
        // base, size and data length from the plan, then one block of 0xFF to end the directory.
        // Junior gives 7 × 256 = 1792 bytes, which the assertion checks.
        std::string image;
        for (int i = 0; i < gnPatchEntries; ++i) {
            FISDirectoryEntry e = fis[GetIdxByName(planned[i].part, fis.data(), static_cast<int>(fis.size()))];
            e.ulFlashBase = planned[i].start;
            e.ulSize = planned[i].size;
            e.ulDataLength = planned[i].datalen;
            image.append(reinterpret_cast<const char *>(&e), sizeof(e));
        }
        image += std::string(256, '\xFF');
        ASSERT_EQ(image.size(), static_cast<size_t>(gnPatchEntries + 1) * 256);
        fixture::WriteFile(std::string(gszUpdaterPath) + "/FIS Directory", image);
    }

    // Each step gets the fixture's FIS copy and its count; the null and zero-count calls are made
    // directly in the tests.
    int Backup() { return UPDTBackupOldPartition(fis.data(), static_cast<int>(fis.size())); }
    int Patch() { return UPDTDoPatch(fis.data(), static_cast<int>(fis.size())); }
    int RollBack() { return UPDTRollBack(fis.data(), static_cast<int>(fis.size())); }

    // The device of row i as the written partition holds it: its image,
    // then erased bytes up to its planned size.
    std::string Written(int i)
    {
        // The image file is read back rather than rebuilt, so the expectation matches whatever
        // PutImages or PutDirectoryImage wrote, padded with 0xFF to the planned size.
        return Padded(fixture::ReadFile(std::string(gszUpdaterPath) + "/" + planned[i].file), planned[i].size);
    }

    // Every partition, its place on the chip and the FIS directory as
    // before the run.
    void ExpectFlashAsBefore(const std::string &what)
    {
        // Every device of the layout is checked, also those the plan never wrote, and the
        // directory must hold as many records as before with the same four fields each.
        for (size_t i = 0; i < layout.size(); ++i) {
            std::string dev = Device(i);
            EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(dev), before[dev]), "")
                << what << ": " << dev << " (" << layout[i].name << ") should hold its old content";
            EXPECT_EQ(fixture::FlashOffset(dev), offsets[dev]) << what << ": " << dev << " should be back in place";
        }
        std::vector<fixture::FisRecord> now = fixture::ReadFis(gszDevMtdPartition);
        ASSERT_EQ(now.size(), directoryBefore.size()) << what;
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].name, directoryBefore[i].name) << what;
            EXPECT_EQ(now[i].flashBase, directoryBefore[i].flashBase) << what << ": " << now[i].name;
            EXPECT_EQ(now[i].size, directoryBefore[i].size) << what << ": " << now[i].name;
            EXPECT_EQ(now[i].dataLength, directoryBefore[i].dataLength) << what << ": " << now[i].name;
        }
    }

    std::string Progress() { return fixture::ReadFile(SZF_UPDATE_PROGRESS); }

    // LogMark and LoggedSince confine a search to lines logged after the mark, so a message left
    // by an earlier case of the same loop cannot satisfy a check.
    size_t LogMark() { return fixture::SyslogLines().size(); }
    bool LoggedSince(size_t mark, const std::string &text)
    {
        std::vector<std::string> lines = fixture::SyslogLines();
        for (size_t i = mark; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    Parts layout;
    std::vector<FISDirectoryEntry> fis;
    // Plan copies sizeof(planned) bytes, all UPDT_MAX_PATCH_ENTRIES + 1 rows, whatever the
    // layout's entry count.
    UPDTPatchInfo planned[UPDT_MAX_PATCH_ENTRIES + 1] = {};
    std::map<std::string, std::string> before;
    std::map<std::string, uint32_t> offsets;
    std::vector<fixture::FisRecord> directoryBefore;
};

// New images for every partition of a layout, each fitting its partition.
ImageSizes EveryImage(bool junior)
{
    // Sizes that are not whole erase blocks leave the last block partly filled: RedBoot.msys at 3
    // × kErase + 7 spans four blocks, the last holding 7 bytes of image.
    ImageSizes images = {{"RedBoot.msys", 3 * kErase + 7},
                         {"zImage", 15 * kErase + 3},
                         {"rd.bin", 22 * kErase + 1},
                         {"vendor", 200},
                         {"RedBoot Config", kErase - 10}};
    if (!junior) {
        images["AllLib.tgz"] = 11 * kErase;
        images["qorvcfg"] = kErase + 5;
    }
    return images;
}

// A standard layout where rd.gz outgrows its partition and zImage, in
// front of it, gives the block: zImage shrinks and rd.gz moves back.
Parts FrontGivesParts()
{
    return {{"RedBoot", 4, 4 * kErase},      {"zImage", 16, 10 * kErase}, {"rd.gz", 24, 24 * kErase},
            {"AllLib.tgz", 12, 12 * kErase}, {"vendor", 1, 300},          {"qorvcfg", 2, kErase},
            {"RedBoot Config", 1, kErase},   {"FIS Directory", 1, kErase}};
}

// One run: the layout, the image files put in the patch folder and whether a directory image goes
// with them.
struct FlashRunCase {
    const char *what;
    bool junior;
    Parts parts; // empty: the layout's defaults
    ImageSizes images;
    bool directoryImage; // the patch carries a new FIS directory
};

// The first two cases give every partition an image; the last two give only zImage and rd.bin, so
// the plan's resize decides what else moves and is written.
std::vector<FlashRunCase> RunCases()
{
    return {
        {"junior, every partition", true, {}, EveryImage(true), true},
        {"standard, every partition", false, {}, EveryImage(false), true},
        {"junior, zImage grows into rd.gz", true, {}, {{"zImage", 17 * kErase}, {"rd.bin", 22 * kErase}}, false},
        {"standard, rd.gz grows back into zImage",
         false,
         FrontGivesParts(),
         {{"zImage", 10 * kErase - 5}, {"rd.bin", 25 * kErase}},
         false},
    };
}

} // namespace

TEST_F(FlashPatch, WritesAndVerifiesEveryPlannedPartition)
{
    // SCOPED_TRACE labels every failure below with the case's name.
    for (const FlashRunCase &c : RunCases()) {
        SCOPED_TRACE(c.what);
        LayOut(c.junior, c.parts);
        PutImages(c.images);
        if (c.directoryImage) {
            // A placeholder directory image of (entries + 1) × 256 bytes goes in before Plan so
            // the plan sees an image for the directory; PutDirectoryImage then replaces it with
            // the real entries, which it can only build from the plan.
            fixture::WriteFile(std::string(gszUpdaterPath) + "/FIS Directory",
                               std::string((fis.size() + 1) * 256, 'x'));
        }
        Plan();
        if (c.directoryImage) {
            PutDirectoryImage();
        }
        // A partition to be written is unlocked first. (The directory's own
        // partition must stay writable for the entries of the others.)
        for (int i = 0; i < gnPatchEntries; ++i) {
            const char *dev = SzUPDTGetDeviceByName(planned[i].part);
            if (planned[i].fneedupdate && strcmp(dev, gszDevMtdPartition) != 0) {
                ASSERT_EQ(QORVMTDILock(dev, 1), 0);
            }
        }
        ASSERT_EQ(Backup(), 0);
        // The backup reports 30 plus 5 for each entry but one: junior 30 + 5 × 5 = 55, standard 30
        // + 5 × 7 = 65.
        EXPECT_EQ(Progress(), "P:" + std::to_string(30 + 5 * (fis.size() - 1)) + ":      ");
        for (size_t i = 0; i < layout.size(); ++i) {
            // Every partition, written later or not, is saved under b@ckup/mtd_<name> byte for
            // byte.
            std::string saved = std::string(gszUpdaterPath) + "/b@ckup/mtd_" + layout[i].name;
            EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(saved), before[Device(i)]), "") << saved;
        }

        size_t mark = LogMark();
        ASSERT_EQ(Patch(), 0);
        // Each written row counts its data length twice, once for the write and once for the
        // read-back; a written row of 100 bytes adds 200.
        uint64_t total = 0;
        std::vector<fixture::FisRecord> directory = fixture::ReadFis(gszDevMtdPartition);
        for (int i = 0; i < gnPatchEntries; ++i) {
            std::string dev = SzUPDTGetDeviceByName(planned[i].part);
            // Directory record i must name row i's partition, so the directory keeps the plan's
            // order.
            const fixture::FisRecord &entry = directory.at(i);
            ASSERT_EQ(entry.name, planned[i].part);
            if (planned[i].fneedupdate) {
                total += 2ULL * planned[i].datalen;
                EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(dev), Written(i)), "")
                    << dev << " holds its image";
                EXPECT_EQ(fixture::FlashOffset(dev), planned[i].start) << dev;
                EXPECT_TRUE(LoggedSince(mark, std::string("UPDTDoPatch: Finish updating [") + planned[i].part + "]"));
            } else {
                // The directory device is left out, since it is rewritten with the new entries
                // even when its row is not planned.
                if (dev != gszDevMtdPartition) { // the directory gets the new entries
                    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(dev), before[dev]), "")
                        << dev << " is not to be written";
                }
                EXPECT_TRUE(LoggedSince(mark, std::string("UPDTDoPatch: skip updating [") + planned[i].part + "]"));
            }
            // Every entry, written or skipped, ends with the plan's base, size and data length.
            EXPECT_EQ(entry.flashBase, planned[i].start) << entry.name;
            EXPECT_EQ(entry.size, planned[i].size) << entry.name;
            EXPECT_EQ(entry.dataLength, planned[i].datalen) << entry.name;
        }
        EXPECT_EQ(gullProgressTotal, total) << "every byte is written once and read back once";
        EXPECT_EQ(gullProgressDone, total);
        EXPECT_EQ(Progress(), "P:100:      ");

        // A later step of the run failed: everything goes back.
        ASSERT_EQ(RollBack(), 0);
        ExpectFlashAsBefore("rolled back after a complete write");
    }
}

TEST_F(FlashPatch, WriteFaultInEachPartitionIsRolledBack)
{
    for (const FlashRunCase &c : RunCases()) {
        // Each row of the layout gets its turn as the failing one; rows the plan does not write
        // are skipped after planning, since no write of theirs can fail.
        for (int target = 0; target < (c.junior ? 6 : 8); ++target) {
            LayOut(c.junior, c.parts);
            PutImages(c.images);
            if (c.directoryImage) {
                fixture::WriteFile(std::string(gszUpdaterPath) + "/FIS Directory",
                                   std::string((fis.size() + 1) * 256, 'x'));
            }
            Plan();
            if (c.directoryImage) {
                PutDirectoryImage();
            }
            if (!planned[target].fneedupdate) {
                continue;
            }
            std::string dev = SzUPDTGetDeviceByName(planned[target].part);
            SCOPED_TRACE(std::string(c.what) + ": write fault in " + planned[target].part + " " + dev);
            ASSERT_EQ(Backup(), 0);

            // The Nth chunk of every attempt fails.
            unsigned chunks = (planned[target].datalen + UPDT_WRITE_CHUNK - 1) / UPDT_WRITE_CHUNK;
            unsigned nth = chunks < 2 ? chunks : 2;
            for (unsigned attempt = 1; attempt <= UPDT_WRITE_ATTEMPTS; ++attempt) {
                fixture::ArmFault(dev, "write", attempt * nth, EIO);
            }
            size_t mark = LogMark();
            EXPECT_EQ(Patch(), -1);
            EXPECT_TRUE(LoggedSince(mark, "Try to Update [" + dev + "] 3 counts failed ..."));
            EXPECT_TRUE(LoggedSince(mark, "write file [" + dev + "] error: (5) Input/output error."));
            // Rows before the target finished before the fault, so they hold their images until
            // RollBack.
            for (int i = 0; i < target; ++i) {
                if (planned[i].fneedupdate) {
                    std::string earlier = SzUPDTGetDeviceByName(planned[i].part);
                    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(earlier), Written(i)), "")
                        << earlier << ": the rows before the failed one stay written until the rollback";
                }
            }

            ASSERT_EQ(RollBack(), 0);
            ExpectFlashAsBefore("rolled back after a write fault");
        }
    }
}

TEST_F(FlashPatch, MovedPartitionWithoutImageFailsAndIsRolledBack)
{
    // rd.gz moves because zImage grows, but the patch does not carry rd.bin.
    LayOut(true);
    // zImage grows to 17 × kErase, which moves rd.gz (row 2) and marks it to be written although
    // no rd.bin is present.
    PutImages({{"zImage", 17 * kErase}});
    Plan();
    ASSERT_EQ(planned[2].fneedupdate, 1);
    ASSERT_EQ(Backup(), 0);
    EXPECT_EQ(Patch(), -1);
    EXPECT_TRUE(fixture::SyslogHas("open [/tmp/patch/rd.bin] error: (2) No such file or directory."));
    EXPECT_TRUE(fixture::SyslogHas("Try to Update [/dev/mtd2] 3 counts failed ..."));
    // Directory record 1 is zImage's and already shows the new size, because zImage's row finished
    // before rd.gz's failed; the rollback must undo that too.
    EXPECT_EQ(fixture::ReadFis("/dev/mtd5")[1].size, 17 * kErase) << "zImage was written with its new size";
    ASSERT_EQ(RollBack(), 0);
    ExpectFlashAsBefore("rolled back after the moved partition failed");
}

TEST_F(FlashPatch, WriteFailures)
{
    // times is how many operations are armed, numbers 1 through times, so the first times
    // operations of that kind fail.
    struct Case {
        const char *what;
        const char *dev;
        const char *op;
        unsigned times; // the first so many operations fail
        int result;
        const char *log;
    } cases[] = {
        {"the first read-back fails: the partition is written again", "/dev/mtd1", "read", 1, 0,
         "Try to Erase MTD Partition(/dev/mtd1), [1/3]..."},
        {"an erase fails once", "/dev/mtd2", "erase", 1, 0, "UPDTDoPatch: QORVMTDErasePartition() fail"},
        {"the partition cannot be unlocked three times", "/dev/mtd1", "unlock", 3, -1,
         "UPDTDoPatch: unlock [/dev/mtd1] fail"},
        {"the partition cannot be moved", "/dev/mtd2", "resize", 1, -1,
         "UPDTDoPatch: QORVMTDModifyPartitionSize() fail"},
        {"the FIS entry cannot be rewritten", "/dev/mtd5", "fisentry", 1, -1,
         "UPDTDoPatch: QORVMTDModifyFISEntry() fail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOut(true);
        PutImages({{"zImage", 17 * kErase}, {"rd.bin", 22 * kErase}});
        Plan();
        ASSERT_EQ(Backup(), 0);
        for (unsigned nth = 1; nth <= c.times; ++nth) {
            // The resize fault uses EINVAL, every other fault EIO.
            fixture::ArmFault(c.dev, c.op, nth, c.op == std::string("resize") ? EINVAL : EIO);
        }
        size_t mark = LogMark();
        EXPECT_EQ(Patch(), c.result);
        EXPECT_TRUE(LoggedSince(mark, c.log));
        // Every case grows zImage to 17 × kErase, so each run logs that a resize is needed
        // whichever fault follows.
        EXPECT_TRUE(LoggedSince(mark, "): NEED RESIZE THE PARTITION"));
        // A result of 0 means a retry recovered: progress done equals its total and the device
        // holds its image.
        if (c.result == 0) {
            EXPECT_EQ(gullProgressDone, gullProgressTotal) << "a new attempt starts the partition's progress over";
            EXPECT_EQ(Progress(), "P:100:      ");
            // c.dev[8] is the digit after "/dev/mtd", so "/dev/mtd2" gives row 2; this needs row i
            // on /dev/mtd<i> with a single digit.
            EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(c.dev), Written(c.dev[8] - '0')), "");
        } else {
            ASSERT_EQ(RollBack(), 0);
            ExpectFlashAsBefore("rolled back");
        }
    }

    // A growing image when nothing has a block to spare: nothing is touched.
    LayOut(true);
    PutImages({{"zImage", 20 * kErase}});
    ASSERT_EQ(UPDTInitPatchInfo(fis.data(), static_cast<int>(fis.size())), 0);
    EXPECT_EQ(Patch(), -1);
    EXPECT_TRUE(fixture::SyslogHas("UPDTDoPatch(")) << "fail to resize";
    EXPECT_TRUE(fixture::SyslogHas("): fail to resize"));
    ExpectFlashAsBefore("a plan that cannot be resized");

    // A null FIS or a zero count fails before any work is done.
    EXPECT_EQ(UPDTDoPatch(nullptr, 6), -1);
    EXPECT_EQ(UPDTDoPatch(fis.data(), 0), -1);
    EXPECT_TRUE(fixture::SyslogHas("): parameter error "));
}

TEST_F(FlashPatch, RollbackGoesOnPastAPartitionItCannotRestore)
{
    // arm selects how the restore of dev fails: a fault on that operation, "short" to drop the
    // first byte of the saved copy, or empty to delete the copy.
    struct Case {
        const char *what;
        const char *dev;
        std::string arm; // fault op on dev, or "" to remove the saved copy
        const char *log;
    } cases[] = {
        {"zImage cannot be erased", "/dev/mtd1", "erase", "UPDTRollBack: QORVMTDErasePartition() fail"},
        {"rd.gz cannot be moved back", "/dev/mtd2", "resize", "UPDTRollBack: QORVMTDModifyPartitionSize() fail"},
        {"the saved copy of rd.gz is gone", "/dev/mtd2", "", "fail to open [/tmp/patch/b@ckup/mtd_rd.gz], errno = 2"},
        {"the saved copy of zImage is short", "/dev/mtd1", "short",
         "[/tmp/patch/b@ckup/mtd_zImage] holds 65535 bytes, the partition 65536"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LayOut(true);
        PutImages(EveryImage(true));
        Plan();
        ASSERT_EQ(Backup(), 0);
        ASSERT_EQ(Patch(), 0);
        // What the write left on dev is kept, since a restore that fails must leave exactly that.
        std::string written = fixture::ReadFile(c.dev);
        // The same digit as in WriteFailures: '1' is zImage's device, any other in these cases
        // rd.gz's.
        std::string saved = std::string(kScratchPatch) + "/b@ckup/mtd_" + (c.dev[8] == '1' ? "zImage" : "rd.gz");
        if (c.arm.empty()) {
            unlink(saved.c_str());
        } else if (c.arm == "short") {
            // Dropping one byte leaves 65535 bytes against zImage's 65536-byte partition, as the
            // expected log states.
            fixture::WriteFile(saved, fixture::ReadFile(saved).substr(1));
        } else {
            fixture::ArmFault(c.dev, c.arm, 0, EIO);
        }
        size_t mark = LogMark();
        // The rollback returns -1 for the failed partition yet restores every other one.
        EXPECT_EQ(RollBack(), -1);
        EXPECT_TRUE(LoggedSince(mark, c.log));
        for (size_t i = 0; i < layout.size(); ++i) {
            std::string dev = Device(i);
            if (dev == c.dev) {
                EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(dev), written), "")
                    << dev << " could not be restored and keeps what the write left";
            } else if (dev != gszDevMtdPartition) {
                EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(dev), before[dev]), "")
                    << dev << " is restored although another partition failed";
            }
        }
        // The directory describes each partition as it now is.
        std::vector<fixture::FisRecord> directory = fixture::ReadFis(gszDevMtdPartition);
        // The failed partition's record keeps the written data length, yet its base and size are
        // back as before, like every other record's.
        for (size_t i = 0; i < directory.size(); ++i) {
            bool fFailed = Device(i) == c.dev;
            EXPECT_EQ(directory[i].dataLength, fFailed ? planned[i].datalen : directoryBefore[i].dataLength)
                << directory[i].name;
            EXPECT_EQ(directory[i].flashBase, directoryBefore[i].flashBase) << directory[i].name;
            EXPECT_EQ(directory[i].size, directoryBefore[i].size) << directory[i].name;
        }
    }

    // A null FIS or a zero count fails at once.
    EXPECT_EQ(UPDTRollBack(nullptr, 6), -1);
    EXPECT_EQ(UPDTRollBack(fis.data(), 0), -1);
}

TEST_F(FlashPatch, BackupSavesEveryEntryUnderItsOwnName)
{
    // A patch folder whose name is blanks, quotes and a command is only a name.
    const std::string folder = "/tmp/up date \"q\" '$(touch /tmp/pwned)' `touch /tmp/pwned`";
    // The folder's name holds blanks, both kinds of quote and two command substitutions; had any
    // reached a shell unquoted, /tmp/pwned would exist afterwards.
    LayOut(false, {}, folder);
    fixture::MakeDirs("/tmp/victim");
    fixture::WriteFile("/tmp/victim/keep", "keep\n");
    fixture::MakeDirs(folder + "/b@ckup");
    fixture::WriteFile(folder + "/b@ckup/stale", "old run\n");
    // A stale file and a link to another folder stand in the backup folder as if left by an
    // earlier run.
    ASSERT_EQ(symlink("/tmp/victim", (folder + "/b@ckup/link").c_str()), 0);

    ASSERT_EQ(Backup(), 0);
    EXPECT_FALSE(fixture::Exists("/tmp/pwned"));
    EXPECT_EQ(fixture::ReadFile("/tmp/victim/keep"), "keep\n") << "a link in the old folder is removed, not followed";
    EXPECT_FALSE(fixture::Exists(folder + "/b@ckup/stale")) << "the folder is made anew";
    for (size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(fixture::ReadFile(folder + "/b@ckup/mtd_" + layout[i].name), before[Device(i)]) << layout[i].name;
    }
    // Standard layout: 30 + 5 × 7 = 65.
    EXPECT_EQ(Progress(), "P:65:      ");
    // The dd command logged for RedBoot Config quotes both paths, so the blanks of the partition's
    // and the folder's names stay inside one argument each.
    EXPECT_TRUE(fixture::SyslogHas("command=[/bin/dd if=\"/dev/mtd6\" of=\"" + folder +
                                   "/b@ckup/mtd_RedBoot Config\" bs=16384]"));

    // An entry the device table does not list fails the backup.
    LayOut(true);
    // Renaming entry 3 to a name the device table lacks leaves no device to save it from.
    strncpy(fis[3].name, "vendor2", sizeof(fis[3].name));
    EXPECT_EQ(Backup(), -1);
    EXPECT_TRUE(fixture::SyslogHas("UPDTBackupOldPartition(")) << "fail to get device path";
    EXPECT_TRUE(fixture::SyslogHas("): fail to get device path"));

    // A partition that cannot be read whole fails it too.
    LayOut(true);
    // The third read of /dev/mtd2 fails; with 16384-byte reads, two have saved 2 × 16384 = 32768
    // of the partition's 98304 bytes, as the log states.
    fixture::ArmFault("/dev/mtd2", "read", 3, EIO);
    EXPECT_EQ(Backup(), -1);
    EXPECT_TRUE(fixture::SyslogHas("fail to save [/dev/mtd2] into [/tmp/patch/b@ckup/mtd_rd.gz]: 32768 of 98304 "
                                   "bytes, errno = 5"));

    EXPECT_EQ(UPDTBackupOldPartition(nullptr, 6), -1);
    EXPECT_EQ(UPDTBackupOldPartition(fis.data(), 0), -1);
}

TEST_F(FlashPatch, CopyAndVerifyNeedTheWholeLength)
{
    // The image is 3 × 8192 + 11 = 24587 bytes, the length the logs below report.
    LayOut(true);
    const std::string image = std::string(kScratchPatch) + "/image";
    const std::string data = ImageBytes("image", 3 * UPDT_VERIFY_CHUNK + 11);
    fixture::WriteFile(image, data);
    const uint64_t cb = data.size();
    struct Case {
        const char *what;
        bool verify;
        uint64_t length;
        int chunk;
        const char *dev;
        int result;
        const char *log;
    } cases[] = {
        {"the image holds fewer bytes", false, cb + 1, 16384, "/dev/mtd2", -1,
         "read file [/tmp/patch/image] only 24587 bytes, 24588 bytes needed"},
        {"the image holds more bytes", false, cb - 1, 16384, "/dev/mtd2", -1,
         "read file [/tmp/patch/image] only 24587 bytes, 24586 bytes needed"},
        {"the partition is too small", false, cb, 16384, "/dev/mtd3", -1,
         "write file [/dev/mtd3] error: (28) No space left on device."},
        {"a device that does not exist", false, cb, 16384, "/dev/mtd9", -1, "open [/dev/mtd9] error: (2)"},
        {"an exact copy", false, cb, 16384, "/dev/mtd2", 0, nullptr},
        {"read back exactly", true, cb, 8192, "/dev/mtd2", 0, nullptr},
        {"verify: the image holds fewer bytes", true, cb + 1, 8192, "/dev/mtd2", -1,
         "read file [/tmp/patch/image] only 24587 bytes, 24588 bytes needed"},
        {"verify: the partition ends first", true, cb, 8192, "/dev/mtd3", -1, "read file [/dev/mtd3] error"},
    };
    // Order matters: "an exact copy" puts the image on /dev/mtd2, which the verify cases then read
    // back; each copy case erases /dev/mtd2 first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.verify) {
            ASSERT_EQ(QORVMTDErasePartition("/dev/mtd2"), 0);
        }
        size_t mark = LogMark();
        // length is what the caller says the image holds; a file one byte longer or shorter than
        // that fails either way.
        int result = c.verify ? UPDTVerifyFile(image.c_str(), c.dev, c.length, c.chunk)
                              : UPDTCopyFile(image.c_str(), c.dev, c.length, c.chunk);
        EXPECT_EQ(result, c.result);
        if (c.log) {
            EXPECT_TRUE(LoggedSince(mark, c.log));
        }
    }

    // A byte that differs in the third chunk.
    std::string onFlash = fixture::ReadFile("/dev/mtd2");
    // Flipping the low bit of byte 2 × 8192 + 5 = 16389 changes the third verify chunk, which
    // starts at 16384, the offset the log names.
    onFlash[2 * UPDT_VERIFY_CHUNK + 5] ^= 0x01;
    fixture::WriteFile("/dev/mtd2", onFlash, 0600);
    EXPECT_EQ(UPDTVerifyFile(image.c_str(), "/dev/mtd2", cb, UPDT_VERIFY_CHUNK), -1);
    EXPECT_TRUE(fixture::SyslogHas("compare file [/tmp/patch/image] vs [/dev/mtd2] error at offset 0x16384"));

    // Both functions reject a null source or target, a zero length and a zero chunk size.
    for (auto fn : {UPDTCopyFile, UPDTVerifyFile}) {
        EXPECT_EQ(fn(nullptr, "/dev/mtd2", cb, 8192), -1);
        EXPECT_EQ(fn(image.c_str(), nullptr, cb, 8192), -1);
        EXPECT_EQ(fn(image.c_str(), "/dev/mtd2", 0, 8192), -1);
        EXPECT_EQ(fn(image.c_str(), "/dev/mtd2", cb, 0), -1);
    }
}
