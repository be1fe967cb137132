// The stream file byte for byte: a new file, the first and a second
// attribute, partial writes and growth, the record lock, files read from
// disk and broken ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ea_bytes.h"
#include "fixture.h"
#include "qlib_err.h"
#include "qorv_ea.h"

namespace
{

// One attribute as StreamFile lays it out: its name, its value and the two-byte flags word stored
// in its table entry. Flags default to zero, which is what the expected files assume for
// attributes created through Write.
struct Attr {
    std::string name;
    std::string value;
    uint16_t flags = 0;
};

// A stream file as the format describes it, values packed in table order.
std::string StreamFile(const std::vector<Attr> &attrs, const std::string &finder = std::string(32, '\0'))
{
    // The table starts at 120, the end of the fixed header built below. The 26-byte file header
    // and two 12-byte descriptors end at 50, the 32 Finder bytes end at 82, and the attribute
    // header ends at 120. An entry holds 11 fixed bytes plus the name and its terminator, padded
    // to a multiple of four: "a" takes (1+1+14)&~3 = 16 and "com.example" takes (11+1+14)&~3 = 24.
    uint32_t start = 120;
    for (const auto &a : attrs) {
        start += (a.name.size() + 1 + 14) & ~3u;
    }
    uint32_t length = 0;
    for (const auto &a : attrs) {
        length += a.value.size();
    }
    // total is both the end of the data and the offset of the zero-length descriptor 2. Descriptor
    // 9 runs from 50 to the end, so one "a"/"xyz" attribute gives total 139 and a descriptor
    // length of 139 - 50 = 89.
    uint32_t total = start + length;
    std::string f = Be32(0x00051607) + Be32(0x00020000) + "Mac OS X        " + Be16(2);
    f += Be32(9) + Be32(50) + Be32(total - 50) + Be32(2) + Be32(total) + Be32(0);
    f += finder + Be16(0) + "ATTR" + Be32(0) + Be32(total) + Be32(start) + Be32(length);
    // The attribute count sits at 118, the last two bytes of the header, which is where the
    // broken-file cases patch it.
    f += std::string(12, '\0') + Be16(0) + Be16(static_cast<uint16_t>(attrs.size()));
    // Offsets are handed out in table order with no gaps, so the data area is exactly the values
    // concatenated and its length is the sum of their sizes.
    uint32_t off = start;
    for (const auto &a : attrs) {
        std::string e =
            Be32(off) + Be32(a.value.size()) + Be16(a.flags) + static_cast<char>(a.name.size() + 1) + a.name + '\0';
        e.resize((a.name.size() + 1 + 14) & ~3u, '\0');
        f += e;
        off += a.value.size();
    }
    for (const auto &a : attrs) {
        f += a.value;
    }
    return f;
}

// Opens the path read-write, creating it with mode 0644 if it is absent, and takes an EA handle
// with the requested lock. get() is null when either the open or QORVEASOpen fails, so each test
// asserts it before using operator->.
class Stream
{
  public:
    explicit Stream(const std::string &path, int lock = QORV_EAS_WRLOCK)
    {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        p_ = fd_ >= 0 ? QORVEASOpen(fd_, lock) : nullptr;
    }
    // The handle is released before the descriptor it was opened on is closed.
    ~Stream()
    {
        if (p_) {
            QORVEASClose(p_);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    PQORVEAS operator->() { return p_; }
    PQORVEAS get() { return p_; }
    // Writes value at byte offset off of the named attribute. Offset 0 and QORV_EAS_REPLACE are
    // the defaults. In these tests the return is the byte count written or -1.
    int Write(const std::string &name, const std::string &value, uint32_t off = 0, int flags = QORV_EAS_REPLACE)
    {
        return QORVEASWrite(p_, name.c_str(), value.data(), static_cast<uint32_t>(value.size()), off, flags);
    }

  private:
    int fd_ = -1;
    PQORVEAS p_ = nullptr;
};

const char kStreamFile[] = "/volume1/photo/@eaDir/a.jpg@QorvEAStream";

// An empty file is read as a fresh header in memory: both magics, data start 120, no attributes
// and room for five entries. Closing without a write adds nothing, so the file is still zero bytes
// afterwards.
TEST(EAStream, AnEmptyFileOpensAsANewHeaderAndStaysEmpty)
{
    fixture::WriteFile(kStreamFile, "");
    {
        Stream s(kStreamFile);
        ASSERT_NE(s.get(), nullptr);
        EXPECT_EQ(s->hdr.magic, 0x00051607u);
        EXPECT_EQ(s->hdr.attrMagic, 0x41545452u);
        EXPECT_EQ(s->hdr.dataStart, 120u);
        EXPECT_EQ(s->hdr.nAttr, 0);
        EXPECT_EQ(s->cEntries, 5);
    }
    EXPECT_EQ(fixture::ReadFile(kStreamFile), "");
}

TEST(EAStream, TheFirstAttributeGivesThe139ByteFileAndASecondMovesTheValues)
{
    fixture::WriteFile(kStreamFile, "");
    Stream s(kStreamFile);
    ASSERT_NE(s.get(), nullptr);
    // The first write lays out the whole file: 120 header bytes, a 16-byte entry ending at 136 and
    // three value bytes, 139 in all.
    ASSERT_EQ(s.Write("a", "xyz"), 3);
    std::string file = fixture::ReadFile(kStreamFile);
    EXPECT_EQ(file.size(), 139u);
    EXPECT_EQ(fixture::FirstDifference(file, StreamFile({{"a", "xyz"}})), "");
    // Finder-info length 89, resource at 139, entry at 120: value 136, 3 bytes.
    EXPECT_EQ(file.substr(34, 4), Be32(89));
    EXPECT_EQ(file.substr(42, 4), Be32(139));
    EXPECT_EQ(file.substr(120, 8), Be32(136) + Be32(3));
    EXPECT_EQ(file.substr(92, 12), Be32(139) + Be32(136) + Be32(3));

    // The second entry (name length 12: size 24) moves "xyz" by 24 bytes.
    ASSERT_EQ(s.Write("com.example", "hello"), 5);
    file = fixture::ReadFile(kStreamFile);
    EXPECT_EQ(fixture::FirstDifference(file, StreamFile({{"a", "xyz"}, {"com.example", "hello"}})), "");
    // a's value offset is now 120 + 16 + 24 = 160, and the values stay in table order.
    EXPECT_EQ(file.substr(120, 4), Be32(160));
    EXPECT_EQ(file.substr(160), "xyzhello");

    // Changing the first moves it behind the second.
    ASSERT_EQ(s.Write("a", "Q", 1), 1);
    file = fixture::ReadFile(kStreamFile);
    EXPECT_EQ(fixture::FirstDifference(file, StreamFile({{"com.example", "hello"}, {"a", "xQz"}})), "");
}

TEST(EAStream, PartialWritesKeepTheRestAndGrowWithZeros)
{
    fixture::WriteFile(kStreamFile, "");
    Stream s(kStreamFile);
    ASSERT_NE(s.get(), nullptr);
    ASSERT_EQ(s.Write("v", "12345"), 5);
    // "ab" at offset 0 replaces only the first two bytes of "12345".
    ASSERT_EQ(s.Write("v", "ab", 0), 2);
    EXPECT_EQ(fixture::ReadFile(kStreamFile), StreamFile({{"v", "ab345"}}));
    // "Z" at offset 10 of a 5-byte value leaves bytes 5 to 9 as zeros and makes the value 11 bytes
    // long.
    ASSERT_EQ(s.Write("v", "Z", 10), 1);
    EXPECT_EQ(fixture::ReadFile(kStreamFile), StreamFile({{"v", std::string("ab345") + std::string(5, '\0') + "Z"}}));
    // A new attribute written at an offset starts with zeros.
    ASSERT_EQ(s.Write("w", "q", 3), 1);
    EXPECT_EQ(fixture::ReadFile(kStreamFile), StreamFile({{"v", std::string("ab345") + std::string(5, '\0') + "Z"},
                                                          {"w", std::string(3, '\0') + "q"}}));
    // Many attributes grow the table past its first five entries.
    for (int i = 0; i < 12; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'n');
        // n0 has an empty value, so its Write returns 0.
        ASSERT_EQ(s.Write(name, std::string(i, 'x')), i);
    }
    // The 2 earlier attributes plus 12 new ones make 14. n11 was appended last, and the search
    // returns its zero-based index, 13.
    EXPECT_EQ(s->hdr.nAttr, 14);
    EXPECT_EQ(QORVEASSearch(s.get(), "n11"), 13);
    // The totalSize kept in memory must match the size on disk after all the growth.
    EXPECT_EQ(fixture::ReadFile(kStreamFile).size(), s->hdr.totalSize);
}

TEST(EAStream, FlagsLocksAndNamesDecideWhatMayBeWritten)
{
    fixture::WriteFile(kStreamFile, "");
    {
        Stream s(kStreamFile);
        ASSERT_NE(s.get(), nullptr);
        // errno is cleared first so the check sees only what this call set.
        errno = 0;
        EXPECT_EQ(s.Write("absent", "x", 0, QORV_EAS_MUST_EXIST), -1);
        EXPECT_EQ(errno, ENOENT);
        ASSERT_EQ(s.Write("a", "x"), 1);
        errno = 0;
        // Flags 0 refuse an existing name when there is a value to write, yet the empty write
        // below returns 0 instead of failing.
        EXPECT_EQ(s.Write("a", "y", 0, 0), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(s.Write("a", "", 0, 0), 0);
        QLIBCErrSetCode(0);
        // A 255-character name would need a length byte of 256 and is refused, while 254 fits.
        EXPECT_EQ(s.Write(std::string(255, 'n'), "x"), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_NAME_TOO_LONG);
        EXPECT_EQ(s.Write(std::string(254, 'n'), "x"), 1);
        EXPECT_EQ(QORVEASSearch(s.get(), std::string(254, 'n').c_str()), 1);
        QLIBCErrSetCode(0);
        // The search is exact: "A" does not find "a".
        EXPECT_EQ(QORVEASSearch(s.get(), "A"), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);

        // Another process gets the write lock refused at once.
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(kStreamFile, O_RDWR);
            PQORVEAS p = QORVEASOpen(fd, QORV_EAS_WRLOCK);
            _exit(p == nullptr && QLIBCErrGet() == ERR_LOCK ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Leaving the scope closed the write handle, so the read-locked open below can proceed.
    std::string before = fixture::ReadFile(kStreamFile);
    Stream r(kStreamFile, QORV_EAS_RDLOCK);
    ASSERT_NE(r.get(), nullptr);
    QLIBCErrSetCode(0);
    // A read-locked handle refuses writes with ERR_ACCESS and leaves every byte as it was.
    EXPECT_EQ(r.Write("a", "z"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ACCESS);
    EXPECT_EQ(fixture::ReadFile(kStreamFile), before);
    EXPECT_EQ(QORVEASClose(nullptr), -1);
    EXPECT_EQ(QORVEASOpen(-1, 0), nullptr);
}

TEST(EAStream, FilesFromDiskKeepTheirFieldsAndTheLaterOfEqualNamesWins)
{
    // Non-zero Finder bytes show the Finder info is carried from disk into the rewritten file
    // unchanged.
    std::string finder(32, '\0');
    finder[0] = 'T';
    finder[8] = '\x40';
    std::string file = StreamFile({{"dup", "one", 7}, {"x", "2"}, {"dup", "three"}}, finder);
    fixture::WriteFile(kStreamFile, file);
    Stream s(kStreamFile);
    ASSERT_NE(s.get(), nullptr);
    // Both entries named "dup" are kept, and the search picks the later one, at index 2.
    EXPECT_EQ(QORVEASSearch(s.get(), "dup"), 2);
    EXPECT_EQ(s->pEntries[0].flags, 7);
    // Rewriting x moves it to the end, while both dup entries and the first one's flags stay in
    // place.
    ASSERT_EQ(s.Write("x", "Y"), 1);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(kStreamFile),
                                       StreamFile({{"dup", "one", 7}, {"dup", "three"}, {"x", "Y"}}, finder)),
              "");
}

// A file whose values overlap (the second lies inside the first) holds more
// value bytes than its data area; a rewrite packs each value as a copy of
// its own instead of writing past the buffer of the old data length.
TEST(EAStream, OverlappingValuesFromDiskAreRewrittenAsCopies)
{
    // a's entry spans 120 to 135 and b's spans 136 to 151. The data starts at 152, so a's value
    // occupies 152 to 157.
    std::string file = StreamFile({{"a", "abcdef"}, {"b", "gh"}});
    const uint32_t start = 120 + 16 + 16;
    file.replace(136, 4, Be32(start + 4)); // b's value: "ef" inside a's
    file.replace(100, 4, Be32(6));         // the data area holds a's six bytes only
    // The trailing "gh" goes, since b no longer points at it.
    file.resize(file.size() - 2);
    fixture::WriteFile(kStreamFile, file);
    Stream s(kStreamFile);
    ASSERT_NE(s.get(), nullptr);
    // After the rewrite, b gets its own copy of "ef" packed first, and a becomes "Xbcdef" behind
    // it.
    ASSERT_EQ(s.Write("a", "X"), 1);
    EXPECT_EQ(fixture::FirstDifference(fixture::ReadFile(kStreamFile), StreamFile({{"b", "ef"}, {"a", "Xbcdef"}})), "");
}

TEST(EAStream, ABrokenFileIsRefusedAndLeftAsItIs)
{
    // Both entries are 16 bytes ("bb": (2+1+14)&~3 = 16), so the data starts at 152 and the file
    // is 157 bytes long. The patched offsets are 96 for data start, 100 for data length, 118 for
    // the count, 120 and 124 for the first entry's offset and length, and 130 for its name-length
    // byte.
    std::string good = StreamFile({{"a", "xyz"}, {"bb", "12"}});
    // Each case gets its own copy of the good file, with bytes replaced at the given position.
    auto patched = [&](size_t at, const std::string &bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    struct Case {
        const char *what;
        std::string file;
        int code;
    } cases[] = {
        {"short header", good.substr(0, 100), ERR_READ},
        {"count beyond the file", patched(118, Be16(0xFFFF)), ERR_BAD_FORMAT},
        {"count beyond the table", patched(118, Be16(3)), ERR_BAD_FORMAT},
        {"data start below the header", patched(96, Be32(40)), ERR_BAD_FORMAT},
        {"data start beyond the file", patched(96, Be32(0x7FFFFFF0)), ERR_BAD_FORMAT},
        {"data length beyond the file", patched(100, Be32(1000)), ERR_BAD_FORMAT},
        {"value beyond the data", patched(124, Be32(4000)), ERR_BAD_FORMAT},
        {"value before the data", patched(120, Be32(10)), ERR_BAD_FORMAT},
        {"name length 0", patched(130, std::string(1, '\0')), ERR_BAD_FORMAT},
        {"entry beyond the table", patched(130, std::string(1, '\xFF')), ERR_BAD_FORMAT},
        {"cut data", good.substr(0, good.size() - 1), ERR_BAD_FORMAT},
    };
    // Each refusal must give a null handle and the expected error code, and must leave the file
    // byte for byte as written.
    for (const auto &c : cases) {
        fixture::WriteFile(kStreamFile, c.file);
        QLIBCErrSetCode(0);
        Stream s(kStreamFile);
        EXPECT_EQ(s.get(), nullptr) << c.what;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.what;
        EXPECT_EQ(fixture::ReadFile(kStreamFile), c.file) << c.what;
    }
    // The unchanged file is sound, and the lock went with the refusal.
    fixture::WriteFile(kStreamFile, good);
    Stream s(kStreamFile);
    EXPECT_NE(s.get(), nullptr);
}

} // namespace
