// Streams following their entry: the AppleDouble conversion in its three
// source layouts, the copy between EA folders and "._" companions, rename
// and removal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ea_bytes.h"
#include "fixture.h"
#include "fixture_copy.h"
#include "qlib_err.h"
#include "qorv_ea.h"

namespace
{

// Builds the 26-byte header that every AppleDouble layout here starts with: the fixed first word,
// the version, a 16-byte filler and the descriptor count as two big-endian bytes. Each 12-byte
// descriptor follows it as id, offset and length.
std::string Header(uint32_t version, uint16_t nDesc)
{
    return Be32(0x00051607) + Be32(version) + std::string("Mac OS X        ") +
           std::string{static_cast<char>(nDesc >> 8), static_cast<char>(nDesc)};
}

// An AppleDouble file with `n` descriptors, the Finder info and resource
// fork at the offsets given and filler descriptors of other ids.
std::string AdFile(uint32_t version, int n, uint32_t offFinder, uint32_t offResource, const std::string &finder,
                   const std::string &fork)
{
    // Descriptors start right after the header, so with 13 of them the table ends at 26 + 13 * 12
    // = 182 and the data offsets must lie past that.
    std::string s = Header(version, static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        if (i == 0) {
            // Id 9 is the Finder info, always 32 bytes long. Id 2 is the resource fork, with its
            // true length. Any further descriptors get ids 102, 103, … with zero offset and
            // length, so a reader has to skip them.
            s += Be32(9) + Be32(offFinder) + Be32(32);
        } else if (i == 1) {
            s += Be32(2) + Be32(offResource) + Be32(static_cast<uint32_t>(fork.size()));
        } else {
            s += Be32(100 + i) + Be32(0) + Be32(0);
        }
    }
    // The file is grown with zero bytes to cover both regions. With 13 descriptors and a
    // 40000-byte fork at 741, end is max(685, 40741) = 40741.
    size_t end = std::max<size_t>(offFinder + 32, offResource + fork.size());
    s.resize(std::max(s.size(), end), '\0');
    // `finder` is expected to be exactly 32 bytes, so this overwrites the zero bytes in place
    // without changing the file's length.
    s.replace(offFinder, 32, finder);
    s.replace(offResource, fork.size(), fork);
    return s;
}

// The two-descriptor version-2 form the export must produce. The table ends at 26 + 2 * 12 = 50,
// so the Finder info sits at 50 and the fork right after it at 50 + 32 = 82, with nothing in
// between.
std::string Expected(const std::string &finder, const std::string &fork)
{
    return Header(0x00020000, 2) + Be32(9) + Be32(50) + Be32(32) + Be32(2) + Be32(82) +
           Be32(static_cast<uint32_t>(fork.size())) + finder + fork;
}

// Covers a 13-descriptor and a version-1 file, the target form itself, and a file whose regions
// sit at arbitrary offsets with gaps. All four must come out byte-identical.
TEST(EACopyAdouble, ExportsEveryLayoutToTheTwoDescriptorForm)
{
    fixture::MakeDirs("/v");
    std::string finder(32, 'F');
    std::string fork(40000, 'r');
    struct Case {
        const char *name;
        std::string src;
    } cases[] = {
        {"13 descriptors", AdFile(0x00020000, 13, 653, 741, finder, fork)},
        {"5 descriptors, version 1", AdFile(0x00010000, 5, 557, 589, finder, fork)},
        {"2 descriptors", Expected(finder, fork)},
        {"own offsets", AdFile(0x00020000, 4, 300, 1000, finder, fork)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::WriteFile("/v/res", c.src);
        // Removes the previous case's output so that each case's result is written fresh.
        unlink("/v/._x");
        ASSERT_EQ(EACopyAdoubleV2("/v/res", "/v/._x", QORV_AD_EXPORT), 0);
        // FirstDifference yields an empty string on a match, so a failure shows where the bytes
        // part.
        EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile("/v/._x"), Expected(finder, fork)), "");
    }
}

TEST(EACopyAdouble, RefusesDescriptorsBeyondTheFileAndBadNames)
{
    fixture::MakeDirs("/v");
    std::string bad = AdFile(0x00020000, 13, 653, 741, std::string(32, 'F'), "fork");
    bad.resize(760); // the fork's descriptor says it runs to 745
    std::string lying = bad;
    // Byte 46 is 26 header bytes plus the 12-byte Finder descriptor plus 8, which is the length
    // field of the fork descriptor. It now claims 0x7FFFFFFF bytes in a 760-byte file.
    lying.replace(26 + 12 + 8, 4, Be32(0x7FFFFFFF));
    fixture::WriteFile("/v/res", lying);
    unlink("/v/._x");
    EXPECT_EQ(EACopyAdoubleV2("/v/res", "/v/._x", QORV_AD_EXPORT), -1);
    // A refused conversion leaves no partial companion behind.
    EXPECT_FALSE(fixture::Exists("/v/._x"));
    // Version 3 with two descriptors announced but none present is refused with a plain -1.
    fixture::WriteFile("/v/res", Header(0x00030000, 2));
    EXPECT_EQ(EACopyAdoubleV2("/v/res", "/v/._x", QORV_AD_EXPORT), -1);
    // Two bytes cannot hold even the header, which gives the read/write error code rather than -1.
    fixture::WriteFile("/v/res", std::string("\x00\x05", 2));
    EXPECT_EQ(EACopyAdoubleV2("/v/res", "/v/._x", QORV_AD_EXPORT), QORV_AD_ERR_RW);
    // Both name checks win over the unreadable two-byte source still in /v/res, so the target name
    // is judged before the source is read.
    EXPECT_EQ(EACopyAdoubleV2("/v/res", "/v/._Icon\r", QORV_AD_EXPORT), QORV_AD_ERR_ICON);
    EXPECT_EQ(EACopyAdoubleV2("/v/res", "/v/._a:b", QORV_AD_CHECK_COPY), QORV_AD_ERR_FATCHAR);
    // A missing or empty source counts as nothing to convert: it succeeds and creates no target.
    EXPECT_EQ(EACopyAdoubleV2("/v/missing", "/v/._y", QORV_AD_EXPORT), 0);
    fixture::WriteFile("/v/empty", "");
    EXPECT_EQ(EACopyAdoubleV2("/v/empty", "/v/._y", QORV_AD_EXPORT), 0);
    EXPECT_FALSE(fixture::Exists("/v/._y"));
}

TEST(EACopyAdouble, ImportKeepsVersionTwoAndConvertsVersionOne)
{
    fixture::MakeDirs("/v");
    std::string v2 = AdFile(0x00020000, 13, 653, 741, std::string(32, 'F'), "fork");
    fixture::WriteFile("/v/._x", v2);
    ASSERT_EQ(EACopyAdoubleV2("/v/._x", "/v/res", QORV_AD_IMPORT), 0);
    // On import a version-2 file is copied unchanged, keeping all 13 descriptors.
    EXPECT_EQ(fixture::ReadFile("/v/res"), v2);
    fixture::WriteFile("/v/._x", AdFile(0x00010000, 5, 557, 589, std::string(32, 'G'), "old"));
    ASSERT_EQ(EACopyAdoubleV2("/v/._x", "/v/res", QORV_AD_IMPORT), 0);
    // A version-1 file is rewritten into the two-descriptor version-2 form.
    EXPECT_EQ(fixture::ReadFile("/v/res"), Expected(std::string(32, 'G'), "old"));
}

void Volumes()
{
    // One ordinary volume and one USB share marked as FAT, where streams live in "._" companions.
    // The ACL and index tools are faked so that their runs can be read back with ToolCalls.
    fixture::Mount("tmpfs", "/volume1");
    fixture::Mount("tmpfs", "/volumeUSB1/usbshare");
    fixture::MarkFat("/volumeUSB1/usbshare");
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::FakeTool(QORV_INDEX_TOOL);
}

// Passed as the last argument to QORVEARename and QORVEARemove in these tests; both entries are
// zero.
const int kNoIndex[2] = {0, 0};

TEST(EACopy, WithoutAResourceForkNothingGoesToFat)
{
    Volumes();
    fixture::WriteFile("/volume1/s/a", "a");
    fixture::WriteFile("/volume1/s/@eaDir/a@QorvEAStream", "attrs");
    fixture::WriteFile("/volumeUSB1/usbshare/a", "a");
    // The third argument is 1 here as in the moves below. The EA stream has no companion form on
    // FAT, so nothing is written there and the source stream stays.
    EXPECT_EQ(QORVEACopy("/volume1/s/a", "/volumeUSB1/usbshare/a", 1, 0, -1, -1, 0, 0), 0);
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/._a"));
    EXPECT_TRUE(fixture::Exists("/volume1/s/@eaDir/a@QorvEAStream"));
}

TEST(EACopy, AMoveKeepsSourceStreamsThatCouldNotBeCopied)
{
    Volumes();
    fixture::WriteFile("/volume1/s/a", "a");
    fixture::WriteFile("/volume1/s/@eaDir/a@QorvEAStream", "attrs");
    fixture::WriteFile("/volume1/d/a", "a");
    // A regular file where the destination's EA folder belongs stops the stream from being copied.
    // The call still returns 0, and the source copy is kept.
    fixture::WriteFile("/volume1/d/@eaDir", "a file where the EA folder would go");
    EXPECT_EQ(QORVEACopy("/volume1/s/a", "/volume1/d/a", 1, 0, -1, -1, 0, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume1/s/@eaDir/a@QorvEAStream"), "attrs");
    // Once it can be copied, the move takes it.
    unlink("/volume1/d/@eaDir");
    EXPECT_EQ(QORVEACopy("/volume1/s/a", "/volume1/d/a", 1, 0, -1, -1, 0, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume1/d/@eaDir/a@QorvEAStream"), "attrs");
    // With its last stream moved out, the source's EA folder is removed as well.
    EXPECT_FALSE(fixture::Exists("/volume1/s/@eaDir"));
}

TEST(EACopy, CompanionFilesBetweenFatVolumesAndFromFat)
{
    Volumes();
    fixture::WriteFile("/volumeUSB1/usbshare/a", "a");
    fixture::WriteFile("/volumeUSB1/usbshare/._a", Expected(std::string(32, 'F'), "fork"));
    fixture::WriteFile("/volumeUSB1/usbshare/b", "a");
    // A FAT-to-FAT copy (third argument 0) copies the companion byte for byte to the new name.
    EXPECT_EQ(QORVEACopy("/volumeUSB1/usbshare/a", "/volumeUSB1/usbshare/b", 0, 0, -1, -1, 0, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volumeUSB1/usbshare/._b"), Expected(std::string(32, 'F'), "fork"));
    fixture::WriteFile("/volume1/s/a", "a");
    // Moving from FAT to an ordinary volume turns the companion into the QorvResource stream of
    // the destination. It then deletes the companion and sets bit 0x2 of the destination's SMB
    // attributes.
    EXPECT_EQ(QORVEACopy("/volumeUSB1/usbshare/a", "/volume1/s/a", 1, 0, -1, -1, 0, 0), 0);
    EXPECT_EQ(fixture::ReadFile("/volume1/s/@eaDir/a@QorvResource"), Expected(std::string(32, 'F'), "fork"));
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/._a"));
    EXPECT_EQ(fixture::SmbBits("/volume1/s/a") & 0x2, 0x2);
}

TEST(EARename, MovesBothStreamsAndThePerEntryFolder)
{
    Volumes();
    fixture::WriteFile("/volume1/s/new", "a");
    fixture::WriteFile("/volume1/s/@eaDir/old@QorvEAStream", "attrs");
    fixture::WriteFile("/volume1/s/@eaDir/old@QorvResource", Expected(std::string(32, 'F'), "fork"));
    fixture::WriteFile("/volume1/s/@eaDir/old/SYNO@x", "legacy");
    fixture::WriteFile("/volume1/s/@eaDir/.cover", "");
    // Renaming a path onto itself does nothing but fails if the path is missing, so this only
    // asserts that the EA folder exists.
    ASSERT_EQ(rename("/volume1/s/@eaDir", "/volume1/s/@eaDir"), 0);
    // The entry has already been renamed on disk. The call moves the two stream files and the
    // per-entry folder "old/" with its contents to the new name.
    EXPECT_EQ(QORVEARename("/volume1/s/old", "/volume1/s/new", -1, kNoIndex), 0);
    EXPECT_EQ(fixture::ReadFile("/volume1/s/@eaDir/new@QorvEAStream"), "attrs");
    EXPECT_TRUE(fixture::Exists("/volume1/s/@eaDir/new@QorvResource"));
    EXPECT_EQ(fixture::ReadFile("/volume1/s/@eaDir/new/SYNO@x"), "legacy");
    EXPECT_FALSE(fixture::Exists("/volume1/s/@eaDir/old@QorvEAStream"));
    // Into another folder: its EA folder is made, the emptied one goes.
    fixture::MakeDirs("/volume1/t");
    fixture::WriteFile("/volume1/t/moved", "a");
    EXPECT_EQ(QORVEARename("/volume1/s/new", "/volume1/t/moved", -1, kNoIndex), 0);
    EXPECT_EQ(fixture::ReadFile("/volume1/t/@eaDir/moved@QorvEAStream"), "attrs");
    // The source EA folder holds only ".cover" at this point, and that is not enough to keep it.
    EXPECT_FALSE(fixture::Exists("/volume1/s/@eaDir"));
}

TEST(EARename, CompanionFileOnFat)
{
    Volumes();
    fixture::WriteFile("/volumeUSB1/usbshare/._old", "companion");
    fixture::WriteFile("/volumeUSB1/usbshare/._new", "stale");
    fixture::WriteFile("/volumeUSB1/usbshare/new", "renamed entry");
    // An existing "._new" is replaced by the moved companion.
    EXPECT_EQ(QORVEARename("/volumeUSB1/usbshare/old", "/volumeUSB1/usbshare/new", -1, kNoIndex), 0);
    EXPECT_EQ(fixture::ReadFile("/volumeUSB1/usbshare/._new"), "companion");
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/._old"));
}

TEST(EARemove, DeletesTheStreamsOfAnEntry)
{
    Volumes();
    fixture::WriteFile("/volume1/share/a.txt", "a");
    fixture::WriteFile("/volume1/share/b.txt", "b");
    fixture::WriteFile("/volume1/share/@eaDir/a.txt@QorvEAStream", "x");
    fixture::WriteFile("/volume1/share/@eaDir/a.txt@QorvResource", "y");
    fixture::WriteFile("/volume1/share/@eaDir/b.txt@QorvEAStream", "z");
    EXPECT_EQ(QORVEARemove("/volume1/share/a.txt", -1, kNoIndex), 0);
    EXPECT_FALSE(fixture::Exists("/volume1/share/@eaDir/a.txt@QorvEAStream"));
    EXPECT_FALSE(fixture::Exists("/volume1/share/@eaDir/a.txt@QorvResource"));
    EXPECT_TRUE(fixture::Exists("/volume1/share/@eaDir/b.txt@QorvEAStream"));
    // Removing the last entry's streams empties the EA folder, so the folder goes too.
    EXPECT_EQ(QORVEARemove("/volume1/share/b.txt", -1, kNoIndex), 0);
    EXPECT_FALSE(fixture::Exists("/volume1/share/@eaDir"));
    // Keeping the resource fork reports the stream step as failed.
    fixture::WriteFile("/volume1/share/@eaDir/a.txt@QorvEAStream", "x");
    fixture::WriteFile("/volume1/share/@eaDir/a.txt@QorvResource", "y");
    EXPECT_EQ(QORVEARemoveKeepResource("/volume1/share/a.txt", -1), -1);
    EXPECT_TRUE(fixture::Exists("/volume1/share/@eaDir/a.txt@QorvResource"));
    EXPECT_FALSE(fixture::Exists("/volume1/share/@eaDir/a.txt@QorvEAStream"));
    // On FAT the companion goes.
    fixture::WriteFile("/volumeUSB1/usbshare/._c", "c");
    EXPECT_EQ(QORVEARemove("/volumeUSB1/usbshare/c", -1, kNoIndex), 0);
    EXPECT_FALSE(fixture::Exists("/volumeUSB1/usbshare/._c"));
    // A null path fails and sets ERR_BAD_PARAMETER as the library error code.
    EXPECT_EQ(QORVEARemove(nullptr, -1, kNoIndex), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

} // namespace

#include "fixture_share.h"
#include "qorv_findex.h"

namespace
{

// The indexer runs detached: wait a little for its record.
std::vector<std::vector<std::string>> IndexerCalls(size_t want)
{
    // Polls up to 100 times, 50 ms apart (about 5 s). After that it returns whatever has been
    // recorded so the assertion can report it.
    for (int i = 0; i < 100; ++i) {
        auto calls = fixture::ToolCalls(QORV_INDEX_TOOL);
        if (calls.size() >= want) {
            return calls;
        }
        usleep(50000);
    }
    return fixture::ToolCalls(QORV_INDEX_TOOL);
}

void MediaShare()
{
    fixture::Mount("tmpfs", "/volume1");
    // The share has file and media indexing turned on, and the unit is laid out to support both.
    // /volume1/@eaDir/photo is the share's own per-entry EA folder, where the index queue file is
    // written.
    fixture::LayOutShareUnit(fixture::SmbGlobal() + "[photo]\n\tcomment=photo\n\tpath=/volume1/photo\n\twriteable=yes\n"
                                                    "\tfileindex=yes\n\tmediaindex=yes\n",
                             {{"supportfileindex", "yes"}, {"supportphoto", "yes"}});
    fixture::MakeDirs("/volume1/photo/#recycle");
    fixture::MakeDirs("/volume1/photo/trip");
    fixture::MakeDirs("/volume1/@eaDir/photo");
    fixture::FakeTool(QORV_ACL_TOOL);
    fixture::FakeTool(QORV_INDEX_TOOL);
}

TEST(EAIndex, MoveIntoTheRecycleBinRemovesTheOldPath)
{
    MediaShare();
    fixture::WriteFile("/volume1/photo/#recycle/a.jpg", "a");
    // The file already sits in #recycle, the first path. The indexer is only told to drop the
    // second, old path; nothing is added for the recycle-bin copy.
    QORVEAIndex("/volume1/photo/#recycle/a.jpg", "/volume1/photo/trip/a.jpg", QORV_EA_INDEX_RENAME);
    EXPECT_EQ(IndexerCalls(1), (std::vector<std::vector<std::string>>{{"-d", "/volume1/photo/trip/a.jpg"}}));
}

TEST(EAIndex, CopyNotifiesBothIndexes)
{
    MediaShare();
    fixture::WriteFile("/volume1/photo/trip/a.jpg", "a");
    fixture::WriteFile("/volume1/photo/trip/b.jpg", "a");
    // With the last two arguments 1, a copy inside the share sends "-a" for the new file to the
    // indexer. It also appends a line naming the file relative to the share root to the queue
    // file.
    EXPECT_EQ(QORVEACopy("/volume1/photo/trip/a.jpg", "/volume1/photo/trip/b.jpg", 0, 0, -1, -1, 1, 1), 0);
    EXPECT_EQ(IndexerCalls(1), (std::vector<std::vector<std::string>>{{"-a", "/volume1/photo/trip/b.jpg"}}));
    EXPECT_EQ(fixture::ReadFile("/volume1/@eaDir/photo/QORV@file_index_queue"), "a:trip/b.jpg\n");
}

} // namespace
