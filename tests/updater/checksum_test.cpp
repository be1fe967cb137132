// Verification of a folder against its "checksum.qorv" manifest. The CRCs
// in the manifests come from the system's own cksum, so the in-process CRC
// is checked against the real tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "checksum.h"
#include "fixture.h"

namespace
{

// Folder rebuilt by SetUp before every Manifest test; manifests, the files they list and the
// verifier's paths all live here.
const std::string kFolder = "/tmp/boot";

// Same bytes for the same length and seed on every run: each byte is the low 8 bits of one draw of
// a Mersenne Twister seeded with `seed`.
std::string RandomBytes(size_t cb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(cb, '\0');
    for (char &c : s) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return s;
}

// CRC and size as the system's cksum prints them.
std::pair<std::string, std::string> Cksum(const std::string &path)
{
    // cksum prints "CRC SIZE PATH"; the CRC is the text before the first blank and the size the
    // next token, e.g. "1234 3 /tmp/boot/rd.bin" gives {"1234", "3"}.
    fixture::RunResult r = fixture::Run({"cksum", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string crc = r.out.substr(0, r.out.find(' '));
    std::string rest = r.out.substr(crc.size() + 1);
    return {crc, rest.substr(0, rest.find(' '))};
}

// Adds up to four bytes as unsigned values from `pos`, stopping at the end of the data, so a `pos`
// at or past the end gives 0; "abc" from 0 gives 97 + 98 + 99 = 294.
unsigned Sum4(const std::string &data, size_t pos)
{
    unsigned sum = 0;
    for (size_t i = pos; i < pos + 4 && i < data.size(); ++i) {
        sum += static_cast<unsigned char>(data[i]);
    }
    return sum;
}

class Manifest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Clears what earlier tests left; without it symlink and mkfifo below would fail because
        // their names already exist.
        fixture::RemoveTree(kFolder);
        zImage = RandomBytes(3000, 1);
        fixture::WriteFile(kFolder + "/zImage", zImage);
        // "abc" sums to 294, the spot sum several cases expect for rd.bin.
        fixture::WriteFile(kFolder + "/rd.bin", "abc");
        fixture::WriteFile(kFolder + "/empty", "");
        // Eight equal bytes, so any four of them sum to 4 * 97 = 388.
        fixture::WriteFile(kFolder + "/same", "aaaaaaaa");
        // Relative target, so the link's length is that of "zImage": 6.
        ASSERT_EQ(symlink("zImage", (kFolder + "/link").c_str()), 0);
        ASSERT_EQ(mkfifo((kFolder + "/fifo").c_str(), 0600), 0);
    }

    // An entry line for a regular file with its spot check at `offset`.
    std::string Entry(const std::string &name, const std::string &data, long offset)
    {
        // Fields are CRC, size, name, size plus offset, and the sum of four bytes at the offset;
        // zImage at 100 gives "CRC 3000 zImage 3100 SUM".
        auto [crc, size] = Cksum(kFolder + "/" + name);
        size_t pos = static_cast<size_t>(offset);
        return crc + " " + size + " " + name + " " + std::to_string(static_cast<long>(data.size()) + offset) + " " +
               std::to_string(Sum4(data, pos)) + "\n";
    }
    // The "# Qorvcksum" line carries the sums of fields 2, 4 and 5 over all entries.
    std::string Totals(long sizes, long field4, long field5)
    {
        return "# Qorvcksum " + std::to_string(sizes) + " " + std::to_string(field4) + " " + std::to_string(field5) +
               "\n";
    }
    // Rewrites the manifest on each call, so every case in a loop is checked against its own
    // manifest only.
    int Verify(const std::string &manifest, int fStrict = 0)
    {
        fixture::WriteFile(kFolder + "/checksum.qorv", manifest);
        return QORVChecksumDirVerify(kFolder.c_str(), fStrict);
    }

    // Kept so expected spot sums come from the very bytes written to zImage.
    std::string zImage;
};

} // namespace

TEST(ChecksumCrc, SameAsTheSystemsCksumForEveryLength)
{
    // Lengths just below, at and above several powers of two, up to a file of over one mebibyte,
    // including the empty file.
    std::vector<size_t> sizes = {0, 1, 3, 4, 15, 16, 17, 63, 64, 65, 79, 127, 128, 129, 1000, 4101, 262144, 1048583};
    for (size_t cb : sizes) {
        std::string path = "/tmp/crc" + std::to_string(cb);
        fixture::WriteFile(path, RandomBytes(cb, static_cast<unsigned>(cb)));
        auto [crc, size] = Cksum(path);
        uint32_t ulCrc = 0;
        // Starts at 1 so a zero size has to be written by the call and cannot be left over.
        uint64_t ullSize = 1;
        ASSERT_EQ(QORVChecksumFileCrc(path.c_str(), &ulCrc, &ullSize), 0) << path;
        // Compared as decimal text because that is how cksum prints the CRC.
        EXPECT_EQ(std::to_string(ulCrc), crc) << "CRC of a file of " << cb << " bytes";
        EXPECT_EQ(std::to_string(ullSize), size);
    }
    uint32_t ulCrc = 0;
    uint64_t ullSize = 0;
    EXPECT_EQ(QORVChecksumFileCrc("/tmp/none", &ulCrc, &ullSize), -1);
}

TEST_F(Manifest, EntriesWithOrWithoutTotals)
{
    std::string entries = Entry("zImage", zImage, 100) + Entry("rd.bin", "abc", 0);
    // Totals for zImage at 100 and rd.bin at 0: sizes 3000 + 3 = 3003, field 4 3100 + 3 = 3103,
    // field 5 the zImage spot sum + 294.
    long field4 = 3100 + 3, field5 = Sum4(zImage, 100) + 294;
    // A strict check also needs a correct totals line, so entries alone pass only with strict 0; a
    // totals line with no entries still fails.
    struct Case {
        const char *what;
        std::string manifest;
        int strict;
        int code;
    } cases[] = {
        {"entries only", entries, 0, CHECKSUM_MATCH},
        {"entries only, strict", entries, 1, CHECKSUM_ERR_MISMATCH},
        {"entries and totals", entries + Totals(3003, field4, field5), 1, CHECKSUM_MATCH},
        {"totals without blanks after '#'", entries + "#Qorvcksum 3003 3103 " + std::to_string(field5) + "\n", 0,
         CHECKSUM_MATCH},
        {"a second '#' line is never read", entries + Totals(3003, field4, field5) + "# junk\n", 0, CHECKSUM_MATCH},
        {"wrong sum of sizes", entries + Totals(3004, field4, field5), 0, CHECKSUM_ERR_MISMATCH},
        {"wrong sum of field 4", entries + Totals(3003, field4 + 1, field5), 0, CHECKSUM_ERR_MISMATCH},
        {"wrong sum of field 5", entries + Totals(3003, field4, field5 - 1), 0, CHECKSUM_ERR_MISMATCH},
        {"totals of another word", entries + "# Qorvsum 3003 3103 " + std::to_string(field5) + "\n", 0,
         CHECKSUM_ERR_MISMATCH},
        {"totals missing a number", entries + "# Qorvcksum 3003 3103\n", 0, CHECKSUM_ERR_MISMATCH},
        {"totals alone", Totals(0, 0, 0), 0, CHECKSUM_ERR_MISMATCH},
        {"empty manifest", "", 0, CHECKSUM_ERR_MISMATCH},
        {"blank line between entries", Entry("zImage", zImage, 100) + "\n" + Entry("rd.bin", "abc", 0), 0,
         CHECKSUM_ERR_MISMATCH},
        {"blanks and tabs around fields",
         " \t" + entries.substr(0, entries.find(' ')) + "\t\t" + entries.substr(entries.find(' ') + 1), 0,
         CHECKSUM_MATCH},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Verify(c.manifest, c.strict), c.code) << c.what;
    }
}

TEST_F(Manifest, EntryFieldsAndValues)
{
    auto [crc, size] = Cksum(kFolder + "/zImage");
    // Holds "abc" like rd.bin, so rd.bin's CRC and size serve for it too; the name is 255 bytes
    // long.
    std::string name255(255, 'n');
    fixture::WriteFile(kFolder + "/" + name255, "abc");
    auto [crc3, size3] = Cksum(kFolder + "/rd.bin");
    // Field 4 minus the size gives the offset: zImage 2999 means -1, 5999 means 2999, and 9000
    // means 6000.
    struct Case {
        const char *what;
        std::string manifest;
        int code;
    } cases[] = {
        {"missing field", crc + " " + size + " zImage 3100\n", CHECKSUM_ERR_MISMATCH},
        {"size with leading zeros matches as a number, not as text", crc3 + " 0003 rd.bin 3 294\n",
         CHECKSUM_ERR_MISMATCH},
        {"wrong CRC", "12345 " + size + " zImage 3100 " + std::to_string(Sum4(zImage, 100)) + "\n",
         CHECKSUM_ERR_MISMATCH},
        {"wrong size", crc + " 3001 zImage 3100 " + std::to_string(Sum4(zImage, 100)) + "\n", CHECKSUM_ERR_MISMATCH},
        {"wrong spot sum", crc + " " + size + " zImage 3100 " + std::to_string(Sum4(zImage, 100) + 1) + "\n",
         CHECKSUM_ERR_MISMATCH},
        {"spot check before the start", crc + " " + size + " zImage 2999 0\n", CHECKSUM_ERR_NEGATIVE_OFFSET},
        {"spot check past the end moves back 4 bytes",
         crc + " " + size + " zImage 5999 " + std::to_string(Sum4(zImage, 2995)) + "\n", CHECKSUM_MATCH},
        {"spot check far past the end reads nothing", crc + " " + size + " zImage 9000 0\n", CHECKSUM_ERR_READ},
        {"3-byte file sums its 3 bytes from 0", crc3 + " 3 rd.bin 3 294\n", CHECKSUM_MATCH},
        {"3-byte file past its end still sums them", crc3 + " 3 rd.bin 5 294\n", CHECKSUM_MATCH},
        {"file missing", crc + " 3000 nothing 3000 0\n", CHECKSUM_ERR_STAT},
        {"name longer than 255 is cut and the rest is field 4", crc3 + " 3 " + name255 + "3 294\n", CHECKSUM_MATCH},
        {"CRC longer than 15 shifts the fields", "1234567890123456 " + size + " zImage 3100 0\n", CHECKSUM_ERR_STAT},
        {"last line without its line feed", crc3 + " 3 rd.bin 3 294", CHECKSUM_MATCH},
    };
    // Non-strict: no totals line is needed here.
    for (const Case &c : cases) {
        EXPECT_EQ(Verify(c.manifest), c.code) << c.what;
    }
}

TEST_F(Manifest, FilesWithoutDataHaveFixedValues)
{
    // A link's size is the length of its target text, 6, and "8" puts the spot at offset 2.
    std::string link = std::to_string(std::string("zImage").size());
    std::string linkAt2 = std::to_string(std::string("zImage").size() + 2);
    // Only the CRC is taken; the size field is the literal 8.
    std::string same = Cksum(kFolder + "/same").first;
    struct Case {
        const char *what;
        std::string manifest;
        int code;
    } cases[] = {
        {"FIFO", "0 0 fifo 51 1824\n", CHECKSUM_MATCH},
        {"FIFO with another sum", "0 0 fifo 51 1825\n", CHECKSUM_ERR_MISMATCH},
        {"character device", "0 0 ../../dev/null 130 1814\n", CHECKSUM_MATCH},
        {"empty file", "4294967295 0 empty 0 2767\n", CHECKSUM_MATCH},
        {"symbolic link: CRC 0, its length, sum = offset", "0 " + link + " link " + linkAt2 + " 2\n", CHECKSUM_MATCH},
        {"symbolic link with a wrong sum", "0 " + link + " link " + linkAt2 + " 3\n", CHECKSUM_ERR_MISMATCH},
        {"random spot on uniform bytes", same + " 8 same -1 388\n", CHECKSUM_MATCH},
    };
    // Devices and FIFOs carry CRC 0 and size 0; the other fields are compared as written in the
    // table.
    for (const Case &c : cases) {
        EXPECT_EQ(Verify(c.manifest), c.code) << c.what;
    }
    // Checked only on a system that has the loop device.
    if (fixture::Exists("/dev/loop0")) {
        EXPECT_EQ(Verify("0 0 ../../dev/loop0 117 2552\n"), CHECKSUM_MATCH) << "block device";
    }
}

TEST_F(Manifest, NamesNeverReachAShell)
{
    // Semicolons, quotes, backticks and $( ) together: a shell given this name would create one of
    // the "pwned" files.
    std::string name = ";touch${IFS}pwned;'\"`touch${IFS}pwned2`$(touch${IFS}pwned3)";
    fixture::WriteFile(kFolder + "/" + name, "hello");
    // "hello" at offset 1: field 4 is 5 + 1 = 6 and the spot sum 101 + 108 + 108 + 111 = 428.
    EXPECT_EQ(Verify(Entry(name, "hello", 1)), CHECKSUM_MATCH);
    for (const char *planted : {"pwned", "pwned2", "pwned3"}) {
        EXPECT_FALSE(fixture::Exists(kFolder + "/" + planted)) << planted;
        EXPECT_FALSE(fixture::Exists(std::string("/") + planted)) << planted;
    }
}

TEST_F(Manifest, WorkFileReplacesAPlantedLink)
{
    fixture::WriteFile("/tmp/victim", "keep me\n");
    // Removes what earlier runs left, else symlink fails with the name taken.
    unlink("/tmp/cksum.tmp");
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/cksum.tmp"), 0);
    EXPECT_EQ(Verify(Entry("rd.bin", "abc", 0)), CHECKSUM_MATCH);
    EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "keep me\n");
    struct stat st;
    ASSERT_EQ(lstat("/tmp/cksum.tmp", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the work file should be a file of its own";
    // After a run the work file holds the CRC and size of the last file checked, "CRC 3".
    EXPECT_EQ(fixture::ReadFile("/tmp/cksum.tmp"), Cksum(kFolder + "/rd.bin").first + " 3\n");
}

TEST_F(Manifest, FolderAndManifestMustExist)
{
    // Null and empty folder names are refused before anything is opened; a missing folder fails on
    // open.
    EXPECT_EQ(QORVChecksumVerify(nullptr), CHECKSUM_ERR_NO_FOLDER);
    EXPECT_EQ(QORVChecksumVerify(""), CHECKSUM_ERR_NO_FOLDER);
    EXPECT_EQ(QORVChecksumVerify("/tmp/no-such-folder"), CHECKSUM_ERR_OPEN);
    fixture::WriteFile(kFolder + "/checksum.qorv", Entry("zImage", zImage, 7));
    EXPECT_EQ(QORVChecksumVerify(kFolder.c_str()), CHECKSUM_MATCH);
}

// Each field is read as text, so "045" is not "45"; leading blanks and tabs are skipped and a
// 16-digit first field splits after 15 characters, "6" becoming field 2.
TEST(ChecksumCrcCheck, ComparesTheWorkFilesFirstTwoFieldsAsText)
{
    struct Case {
        const char *work;
        const char *crc, *size;
        int code;
    } cases[] = {
        {"123 45 name\n", "123", "45", CHECKSUM_MATCH},
        {"  123\t45", "123", "45", CHECKSUM_MATCH},
        {"123 045\n", "123", "45", CHECKSUM_ERR_MISMATCH},
        {"123\n", "123", "45", CHECKSUM_ERR_MISMATCH},
        {"\n", "123", "45", CHECKSUM_ERR_MISMATCH},
        {"", "123", "45", CHECKSUM_ERR_MISMATCH},
        {"1234567890123456 7\n", "123456789012345", "6", CHECKSUM_MATCH},
    };
    for (const Case &c : cases) {
        fixture::WriteFile("/tmp/cksum.tmp", c.work);
        EXPECT_EQ(QORVChecksumCrcCheck(c.crc, c.size), c.code) << "work file [" << c.work << "]";
    }
    // No work file left, so the check cannot open it.
    unlink("/tmp/cksum.tmp");
    EXPECT_EQ(QORVChecksumCrcCheck("1", "2"), CHECKSUM_ERR_OPEN);
}
