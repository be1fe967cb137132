// The layer file: lines parsed into layer hashes and entry chains, lines
// written back from hashes in stack order, lines set, removed and read by
// UUID or by space device, the archive copy, and the lock file that every
// process holds around it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_vspace.h"

namespace
{

using Items = std::map<std::string, std::string>;

// Owns one string hash for a test and frees it when the test ends. Read turns it into a sorted
// map, so comparisons do not depend on the order in which the hash enumerates its keys.
struct Hash {
    PQLIBSZHASH p = QLIBCSzHashAlloc(1024);
    Hash() = default;
    explicit Hash(const Items &items)
    {
        for (const auto &[key, value] : items) {
            QLIBCSzHashSetValue(&p, key.c_str(), value.c_str());
        }
    }
    ~Hash() { QLIBCSzHashFree(p); }
    // Enumerates the keys into a list, then looks up each key's value. Only the list is freed
    // here; the hash stays owned by this object.
    Items Read() const
    {
        Items items;
        PQLIBSZLIST psl = QLIBCSzListAlloc(512);
        QLIBCSzHashEnumKey(p, &psl);
        for (uint32_t i = 0; i < psl->nItem; ++i) {
            const char *szKey = QLIBCSzListGet(psl, static_cast<int>(i));
            items[szKey] = QLIBCSzHashGetValue(p, szKey);
        }
        QLIBCSzListFree(psl);
        return items;
    }
};

// One chain node as plain values. == and << let EXPECT_EQ compare vectors of nodes and print them
// on failure.
struct Entry {
    int id;
    std::string name, value;
    bool operator==(const Entry &o) const { return id == o.id && name == o.name && value == o.value; }
};
std::ostream &operator<<(std::ostream &os, const Entry &e)
{
    return os << "{" << e.id << " " << e.name << ":" << e.value << "}";
}

// Reads a chain into entries and frees it as the callers must.
std::vector<Entry> Take(VSPACE_LAYER_ENTRY *pList)
{
    std::vector<Entry> entries;
    while (pList) {
        // pNext is saved before the node is freed. Name, value and node are each released with
        // free.
        VSPACE_LAYER_ENTRY *pNext = pList->pNext;
        entries.push_back({pList->nId, pList->szName, pList->szValue});
        free(pList->szName);
        free(pList->szValue);
        free(pList);
        pList = pNext;
    }
    return entries;
}

// Writes the items as a line value through a temporary hash. A null result becomes "(null)" so the
// empty case can be compared as a string, and the returned text is freed here.
std::string ToStr(const Items &items)
{
    Hash hash(items);
    char *sz = QORVVirtualSpaceLayerEntryToStr(hash.p);
    std::string text = sz ? sz : "(null)";
    free(sz);
    return text;
}

// A child that holds the layer lock with flock operation op until the
// holder ends.
class LayerLockHolder
{
  public:
    // Uses two pipes. The child reports on ready whether it took the lock, then waits on release_
    // until the holder closes its write end. The lock lasts as long as the child, because its
    // descriptor closes only when the child exits.
    explicit LayerLockHolder(int op)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) {
            abort();
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child drops its copy of release_'s write end, so the parent's close in the
            // destructor is the last one and the child's read sees end of file.
            close(release_[1]);
            // The file is created if missing. With LOCK_EX or LOCK_SH and no LOCK_NB, flock waits
            // until the lock is granted.
            int fd = open(VSPACE_LAYER_LOCK_FILE, O_RDWR | O_CREAT, 0644);
            char c = fd >= 0 && flock(fd, op) == 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) {
                // _exit leaves without running exit handlers or flushing stdio buffers inherited
                // from the test process.
                _exit(2);
            }
            // This read blocks until the parent closes its write end.
            read(release_[0], &c, 1);
            _exit(0);
        }
        // The parent closes ready's write end, so a child that dies before writing makes the read
        // below return 0 instead of blocking forever.
        close(ready[1]);
        close(release_[0]);
        char c = 'n';
        // The lock counts as held only when the child sent 'y'. A failed open or flock, or a dead
        // child, leaves held_ false.
        held_ = read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
    }
    ~LayerLockHolder()
    {
        // Closing the write end releases the child, and waitpid reaps it, so the lock is gone by
        // the time the destructor returns.
        close(release_[1]);
        int status;
        waitpid(pid_, &status, 0);
    }
    bool Held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

class LayerFile : public ::testing::Test
{
  protected:
    // Refuses to run outside the sandbox, because these tests create and remove the library's
    // layer, archive and lock files at their fixed paths. It also creates /etc/space first.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        fixture::MakeDirs("/etc/space");
    }
    static std::string File() { return fixture::ReadFile(VSPACE_LAYER_FILE); }
};

} // namespace

TEST(LayerEntry, ItemsParseIntoHashAndChainInLineOrder)
{
    struct Case {
        const char *szName;
        const char *szValue;
        int ret;
        Items hash;
        std::vector<Entry> chain; // what a parse that asks only for the chain gives
    } cases[] = {
        {"a whole line",
         "SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1",
         0,
         {{"SPACE", "/dev/md2"},
          {"FCACHE", "/dev/mapper/cachedev_0"},
          {"SNAPSHOT_ORG", "/dev/mapper/vol1-origin"},
          {"REFERENCE", "/volume1"}},
         {{-1, "SPACE", "/dev/md2"},
          {1, "FCACHE", "/dev/mapper/cachedev_0"},
          {2, "SNAPSHOT_ORG", "/dev/mapper/vol1-origin"},
          {-1, "REFERENCE", "/volume1"}}},
        {"a device holding ':' splits at the first one",
         "FCACHE:/dev/x:y",
         0,
         {{"FCACHE", "/dev/x:y"}},
         {{1, "FCACHE", "/dev/x:y"}}},
        {"empty items are skipped", ",,HA:/dev/drbd0,,", 0, {{"HA", "/dev/drbd0"}}, {{4, "HA", "/dev/drbd0"}}},
        {"a name of no layer keeps its item with id -1",
         "SPACE:/dev/md3,CRYPT:/dev/dm-1",
         0,
         {{"SPACE", "/dev/md3"}, {"CRYPT", "/dev/dm-1"}},
         {{-1, "SPACE", "/dev/md3"}, {-1, "CRYPT", "/dev/dm-1"}}},
        {"an empty device", "FCACHE:", 0, {{"FCACHE", ""}}, {{1, "FCACHE", ""}}},
        {"an empty value holds nothing", "", 0, {}, {}},
        {"an item without ':' fails after the items before it",
         "SPACE:/dev/md2,FCACHE,REFERENCE:/volume1",
         -1,
         {{"SPACE", "/dev/md2"}},
         {}},
    };
    // The same text is parsed twice, once into a hash and once into a chain. Chain ids follow the
    // layer name: FCACHE 1, SNAPSHOT_ORG 2, HA 4, and -1 for SPACE, REFERENCE and any other name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        std::string before = c.szValue;
        Hash hash;
        VSPACE_LAYER_ENTRY *pChain = nullptr;
        EXPECT_EQ(c.ret, QORVVirtualSpaceLayerEntryParse(c.szValue, &hash.p, nullptr));
        EXPECT_EQ(c.hash, hash.Read());
        // For the failing item, the hash keeps the items parsed before it, but the chain comes
        // back empty rather than partial.
        EXPECT_EQ(c.ret, QORVVirtualSpaceLayerEntryParse(c.szValue, nullptr, &pChain));
        EXPECT_EQ(c.chain, Take(pChain));
        EXPECT_EQ(before, c.szValue) << "the caller's text must stay as it was";
    }
    // The item without ':' is logged by its text.
    EXPECT_TRUE(fixture::SyslogHas("bad entry [FCACHE]"));
}

TEST(LayerEntry, RefusesNoTextAndAHashPointerWithoutHash)
{
    // A hash pointer that points at a null hash is refused just like missing text. The code is
    // cleared before each call so the error comes from that call.
    PQLIBSZHASH psh = nullptr;
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVVirtualSpaceLayerEntryParse(nullptr, nullptr, nullptr));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVVirtualSpaceLayerEntryParse("SPACE:/dev/md2", &psh, nullptr));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
}

TEST(LayerEntry, LineValueIsWrittenInStackOrder)
{
    struct Case {
        const char *szName;
        Items hash;
        std::string text;
    } cases[] = {
        {"every layer",
         {{"REFERENCE", "/volume1"},
          {"SNAPSHOT_ORG", "/dev/mapper/vol1-origin"},
          {"HA", "/dev/drbd0"},
          {"FCACHE", "/dev/mapper/cachedev_0"},
          {"SPACE", "/dev/md2"}},
         "SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,HA:/dev/drbd0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,"
         "REFERENCE:/volume1"},
        {"names of no layer are dropped",
         {{"SPACE", "/dev/md2"}, {"CRYPT", "/dev/dm-1"}, {"HA", "/dev/drbd0"}, {"REFERENCE", "/volume1"}},
         "SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1"},
        {"no SPACE leaves the line starting with ','",
         {{"FCACHE", "/dev/x"}, {"REFERENCE", "/volume2"}},
         ",FCACHE:/dev/x,REFERENCE:/volume2"},
        {"only SPACE and REFERENCE",
         {{"SPACE", "/dev/md2"}, {"REFERENCE", "/volume1"}},
         "SPACE:/dev/md2,REFERENCE:/volume1"},
        {"an empty hash gives no text", {}, "(null)"},
    };
    // Items are written in stack order (SPACE, FCACHE, HA, SNAPSHOT_ORG, REFERENCE), whatever
    // order the hash holds them in. SPACE's slot is always written, so a line without it starts
    // with a bare ','.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(c.text, ToStr(c.hash));
    }
    // A null hash gives no text either.
    EXPECT_EQ(nullptr, QORVVirtualSpaceLayerEntryToStr(nullptr));
}

TEST_F(LayerFile, SetWritesOneLinePerSpaceAndArchivesIt)
{
    // Each UUID gets one line of the form uuid="value". A new UUID is appended after the lines
    // already there.
    Hash first({{"SPACE", "/dev/md2"}, {"SNAPSHOT_ORG", "/dev/mapper/vol1-origin"}, {"REFERENCE", "/volume1"}});
    ASSERT_EQ(0, QORVVirtualSpaceLayerSet("uuid-md2", first.p));
    Hash second({{"SPACE", "/dev/vg1/volume_2"}, {"FCACHE", "/dev/mapper/cachedev_1"}, {"REFERENCE", "/volume2"}});
    ASSERT_EQ(0, QORVVirtualSpaceLayerSet("uuid-lv2", second.p));
    std::string expected = "uuid-md2=\"SPACE:/dev/md2,SNAPSHOT_ORG:/dev/mapper/vol1-origin,REFERENCE:/volume1\"\n"
                           "uuid-lv2=\"SPACE:/dev/vg1/volume_2,FCACHE:/dev/mapper/cachedev_1,REFERENCE:/volume2\"\n";
    EXPECT_EQ(expected, File());
    // After every set, the archive holds exactly the bytes of the layer file.
    EXPECT_EQ(expected, fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));

    // A changed line takes the place of the old one.
    Hash changed({{"SPACE", "/dev/md2"},
                  {"FCACHE", "/dev/mapper/cachedev_0"},
                  {"SNAPSHOT_ORG", "/dev/mapper/vol1-origin"},
                  {"REFERENCE", "/volume1"}});
    // A changed line keeps its place, so uuid-md2 stays first.
    ASSERT_EQ(0, QORVVirtualSpaceLayerSet("uuid-md2", changed.p));
    expected = "uuid-md2=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,SNAPSHOT_ORG:/dev/mapper/vol1-origin,"
               "REFERENCE:/volume1\"\n"
               "uuid-lv2=\"SPACE:/dev/vg1/volume_2,FCACHE:/dev/mapper/cachedev_1,REFERENCE:/volume2\"\n";
    EXPECT_EQ(expected, File());
    EXPECT_EQ(expected, fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));
}

// A device or reference holding the line's delimiters would forge a line
// (or an item) that the look-ups by device then believe: refused, the file
// left as it was.
TEST_F(LayerFile, AValueThatWouldForgeALineOrItemIsRefused)
{
    const std::string kLines = "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x,REFERENCE:/volume1\"\n";
    // Four values: a quote and line feed that start a new line, the same with a carriage return, a
    // comma that adds an HA item, and a lone quote that closes the value early.
    const char *kForged[] = {
        "/dev/x\"\nEVIL=\"SPACE:/dev/md3,FCACHE:/dev/evil",
        "/dev/x\rEVIL=\"SPACE:/dev/md3,FCACHE:/dev/evil",
        "/dev/x,HA:/dev/evil",
        "/dev/x\"",
    };
    for (const char *szItem : {"FCACHE", "SPACE", "REFERENCE"}) {
        for (const char *szForged : kForged) {
            SCOPED_TRACE(std::string(szItem) + " = " + szForged);
            // The file is rewritten before each attempt, so one case cannot leave its mark on the
            // next.
            fixture::WriteFile(VSPACE_LAYER_FILE, kLines);
            Items items = {{"SPACE", "/dev/md2"}, {"FCACHE", "/dev/x"}, {"REFERENCE", "/volume1"}};
            items[szItem] = szForged;
            Hash forged(items);
            QLIBCErrSetCode(0);
            // Each attempt must fail with ERR_BAD_PARAMETER, leave the file byte for byte, and
            // leave /dev/evil resolving to no space.
            EXPECT_EQ(-1, QORVVirtualSpaceLayerSet("uuid-a", forged.p));
            EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
            EXPECT_EQ(kLines, File());
            char szSpace[128] = {};
            EXPECT_EQ(-1, QORVVirtualSpaceLayerSpacepathGet("/dev/evil", szSpace, sizeof(szSpace)));
        }
    }
    // Further ':' in a device stay allowed: the item splits at its first.
    Hash colon({{"SPACE", "/dev/md2"}, {"FCACHE", "/dev/x:y"}, {"REFERENCE", "/volume1"}});
    EXPECT_EQ(0, QORVVirtualSpaceLayerSet("uuid-a", colon.p));
    EXPECT_EQ("uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x:y,REFERENCE:/volume1\"\n", File());
}

TEST_F(LayerFile, TheLastLayerRemovedDropsTheLineAndKeepsTheOthers)
{
    // uuid-a appears twice, and its later line is stale.
    fixture::WriteFile(VSPACE_LAYER_FILE, "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x,REFERENCE:/volume1\"\n"
                                          "uuid-b=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n"
                                          "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/old,REFERENCE:/volume1\"\n");
    Hash none({{"SPACE", "/dev/md2"}, {"REFERENCE", "/volume1"}});
    // SPACE and REFERENCE alone carry no layer, so Set removes every uuid-a line (both copies
    // here) instead of writing a line with just those two items.
    ASSERT_EQ(0, QORVVirtualSpaceLayerSet("uuid-a", none.p));
    EXPECT_EQ("uuid-b=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n", File());
    EXPECT_EQ(File(), fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));
}

TEST_F(LayerFile, NoLayerWithoutLineOrFileIsNoFailure)
{
    Hash none({{"SPACE", "/dev/md2"}, {"REFERENCE", "/volume1"}});
    // With no file, setting no layer succeeds and must not create the file.
    ASSERT_EQ(0, QORVVirtualSpaceLayerSet("uuid-a", none.p));
    EXPECT_FALSE(fixture::Exists(VSPACE_LAYER_FILE));

    fixture::WriteFile(VSPACE_LAYER_FILE, "uuid-b=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n");
    ASSERT_EQ(0, QORVVirtualSpaceLayerSet("uuid-a", none.p));
    EXPECT_EQ("uuid-b=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n", File());

    Hash empty;
    // An empty hash is also a success, while a null UUID is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(0, QORVVirtualSpaceLayerSet("uuid-a", empty.p));
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVVirtualSpaceLayerSet(nullptr, none.p));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
}

TEST_F(LayerFile, LinesReadBackByUuidAndBySpaceDevice)
{
    // uuid-c puts SPACE last, and uuid-d has "SPACE:/dev/md5" only inside FCACHE's device. The
    // cases below therefore require a device look-up to match SPACE only as a line's first item.
    fixture::WriteFile(VSPACE_LAYER_FILE,
                       "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"\n"
                       "uuid-b=\"SPACE:/dev/vg1/volume_2,SNAPSHOT_ORG:/dev/mapper/vol2-origin,REFERENCE:/volume2\"\n"
                       "uuid-c=\"REFERENCE:/volume3,HA:/dev/drbd3,SPACE:/dev/md4\"\n"
                       "uuid-d=\"FCACHE:/dev/mapper/MySPACE:/dev/md5,REFERENCE:/volume5\"\n");
    struct Case {
        const char *szName;
        VSPACE_LAYER_KEY key;
        int ret;
        Items hash;
    } cases[] = {
        {"by UUID",
         {"uuid-b", nullptr},
         0,
         {{"SPACE", "/dev/vg1/volume_2"}, {"SNAPSHOT_ORG", "/dev/mapper/vol2-origin"}, {"REFERENCE", "/volume2"}}},
        {"by space device",
         {nullptr, "/dev/md2"},
         0,
         {{"SPACE", "/dev/md2"}, {"FCACHE", "/dev/mapper/cachedev_0"}, {"REFERENCE", "/volume1"}}},
        {"the UUID wins over the space device",
         {"uuid-a", "/dev/vg1/volume_2"},
         0,
         {{"SPACE", "/dev/md2"}, {"FCACHE", "/dev/mapper/cachedev_0"}, {"REFERENCE", "/volume1"}}},
        {"SPACE last is found by UUID",
         {"uuid-c", nullptr},
         0,
         {{"SPACE", "/dev/md4"}, {"HA", "/dev/drbd3"}, {"REFERENCE", "/volume3"}}},
        {"SPACE last is never found by space device", {nullptr, "/dev/md4"}, -1, {}},
        {"a SPACE inside another item's device is no SPACE item", {nullptr, "/dev/md5"}, -1, {}},
        {"a space device of no line", {nullptr, "/dev/md9"}, -1, {}},
        {"a UUID of no line", {"uuid-z", nullptr}, -1, {}},
    };
    // Each look-up fills the hash for its key. A failed look-up must leave the hash empty and set
    // ERR_NOT_FOUND.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        Hash hash;
        QLIBCErrSetCode(0);
        EXPECT_EQ(c.ret, QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &c.key, &hash.p, nullptr));
        EXPECT_EQ(c.hash, hash.Read());
        if (c.ret != 0) {
            EXPECT_EQ(ERR_NOT_FOUND, QLIBCErrGet());
        }
    }

    VSPACE_LAYER_ENTRY *pChain = nullptr;
    VSPACE_LAYER_KEY key = {"uuid-a", nullptr};
    // The chain keeps the line's order and ids: SPACE -1, FCACHE 1, REFERENCE -1.
    ASSERT_EQ(0, QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, nullptr, &pChain));
    EXPECT_EQ((std::vector<Entry>{
                  {-1, "SPACE", "/dev/md2"}, {1, "FCACHE", "/dev/mapper/cachedev_0"}, {-1, "REFERENCE", "/volume1"}}),
              Take(pChain));
}

TEST_F(LayerFile, ReadingWithoutFileNeedsNoLock)
{
    // Another process holds the lock exclusively throughout this test.
    LayerLockHolder holder(LOCK_EX);
    ASSERT_TRUE(holder.Held());
    Hash hash;
    VSPACE_LAYER_KEY key = {"uuid-a", nullptr};
    auto start = std::chrono::steady_clock::now();
    QLIBCErrSetCode(0);
    // With no layer file, Get fails and Delete succeeds at once, inside 2 seconds. The missing
    // file is noticed without waiting for the lock, which BusyLock shows would take about ten
    // seconds.
    EXPECT_EQ(-1, QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, &hash.p, nullptr));
    EXPECT_EQ(ERR_NOT_FOUND, QLIBCErrGet());
    EXPECT_EQ(0, QORVVirtualSpaceLayerDelete("uuid-a", 1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(LayerFile, ReadersShareTheLock)
{
    fixture::WriteFile(VSPACE_LAYER_FILE, "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x,REFERENCE:/volume1\"\n");
    // The other process holds a shared lock, and Get must still succeed right away. So Get takes a
    // shared lock, not an exclusive one.
    LayerLockHolder holder(LOCK_SH);
    ASSERT_TRUE(holder.Held());
    Hash hash;
    VSPACE_LAYER_KEY key = {"uuid-a", nullptr};
    EXPECT_EQ(0, QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, &hash.p, nullptr));
    EXPECT_EQ("/dev/x", hash.Read()["FCACHE"]);
}

TEST_F(LayerFile, DeleteRemovesOneLineOrTheWholeFile)
{
    fixture::WriteFile(VSPACE_LAYER_FILE, "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x,REFERENCE:/volume1\"\n"
                                          "uuid-b=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n");
    // Flag 0 removes the line but writes no archive.
    ASSERT_EQ(0, QORVVirtualSpaceLayerDelete("uuid-a", 0));
    EXPECT_EQ("uuid-b=\"SPACE:/dev/md3,HA:/dev/drbd1,REFERENCE:/volume2\"\n", File());
    EXPECT_FALSE(fixture::Exists(VSPACE_LAYER_ARCHIVE_FILE)) << "no archive without the flag";

    // An unknown UUID is still a success, and flag 1 writes an archive equal to the file.
    ASSERT_EQ(0, QORVVirtualSpaceLayerDelete("uuid-z", 1));
    EXPECT_EQ(File(), fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));

    // A null UUID removes the whole file. Doing it again with no file still returns 0.
    ASSERT_EQ(0, QORVVirtualSpaceLayerDelete(nullptr, 0));
    EXPECT_FALSE(fixture::Exists(VSPACE_LAYER_FILE));
    EXPECT_EQ(0, QORVVirtualSpaceLayerDelete(nullptr, 0));
}

TEST_F(LayerFile, LockFileIsNeitherFollowedNorTruncated)
{
    // A link or a hard link at the lock's name is replaced by a file of
    // root's own, never locked or written through.
    FILE *fpLock = nullptr;
    for (bool blHard : {false, true}) {
        SCOPED_TRACE(blHard ? "a hard link" : "a symbolic link");
        fixture::WriteFile("/tmp/precious", "keep me\n");
        // Clears the lock path so the link below can be made at it.
        unlink(VSPACE_LAYER_LOCK_FILE);
        ASSERT_EQ(0, blHard ? link("/tmp/precious", VSPACE_LAYER_LOCK_FILE)
                            : symlink("/tmp/precious", VSPACE_LAYER_LOCK_FILE));
        // Taking the lock must not reach the planted file: another process must still be able to
        // take it exclusively.
        ASSERT_EQ(0, QORVVirtualSpaceLayerLock(LOCK_EX, &fpLock));
        EXPECT_TRUE(locktest::OtherCanTake("/tmp/precious", LOCK_EX)) << "the planted file was locked";
        QORVVirtualSpaceLayerUnlock(&fpLock);
        Hash layer({{"SPACE", "/dev/md2"}, {"FCACHE", "/dev/x"}, {"REFERENCE", "/volume1"}});
        // A set through the lock must leave the planted file's contents alone. Afterwards the lock
        // path must be a regular file with a single link.
        EXPECT_EQ(0, QORVVirtualSpaceLayerSet("uuid-a", layer.p));
        EXPECT_EQ("keep me\n", fixture::ReadFile("/tmp/precious"));
        struct stat st;
        ASSERT_EQ(0, lstat(VSPACE_LAYER_LOCK_FILE, &st));
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << "the lock file is a file of its own";
    }
    unlink("/tmp/precious");

    // A lock file that holds bytes keeps them.
    ASSERT_EQ(0, unlink(VSPACE_LAYER_LOCK_FILE));
    fixture::WriteFile(VSPACE_LAYER_LOCK_FILE, "bytes\n");
    // Takes a shared lock on a lock file that holds bytes. Unlocking clears the handle, and a
    // second unlock on the null handle must do no harm.
    ASSERT_EQ(0, QORVVirtualSpaceLayerLock(LOCK_SH, &fpLock));
    EXPECT_NE(nullptr, fpLock);
    QORVVirtualSpaceLayerUnlock(&fpLock);
    EXPECT_EQ(nullptr, fpLock);
    EXPECT_EQ("bytes\n", fixture::ReadFile(VSPACE_LAYER_LOCK_FILE));
    QORVVirtualSpaceLayerUnlock(&fpLock);
}

TEST_F(LayerFile, LockRefusesBadArguments)
{
    FILE *fpLock = nullptr;
    QLIBCErrSetCode(0);
    // Refused: no place to return the handle, and LOCK_UN, which is not a locking operation.
    EXPECT_EQ(-1, QORVVirtualSpaceLayerLock(LOCK_EX, nullptr));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVVirtualSpaceLayerLock(LOCK_UN, &fpLock));
    EXPECT_EQ(ERR_BAD_PARAMETER, QLIBCErrGet());
}

TEST_F(LayerFile, OpenForWritingArchivesOnClose)
{
    FILE *fpLock = nullptr;
    FILE *fp = QORVVirtualSpaceLayerOpen(&fpLock, "w");
    ASSERT_NE(nullptr, fp);
    // Opening with "w" holds the lock exclusively until Close, so another process cannot take it
    // in between.
    EXPECT_FALSE(locktest::OtherCanTake(VSPACE_LAYER_LOCK_FILE, LOCK_EX));
    fputs("uuid-a=\"SPACE:/dev/md2,HA:/dev/drbd0,REFERENCE:/volume1\"\n", fp);
    // Close releases the lock, clears the handle and, after writing, copies the file to the
    // archive.
    EXPECT_EQ(0, QORVVirtualSpaceLayerClose(fp, &fpLock));
    EXPECT_EQ(nullptr, fpLock);
    EXPECT_EQ(File(), fixture::ReadFile(VSPACE_LAYER_ARCHIVE_FILE));

    // Reading archives nothing.
    unlink(VSPACE_LAYER_ARCHIVE_FILE);
    // Opening with "r" also takes the lock, but Close writes no archive afterwards.
    fp = QORVVirtualSpaceLayerOpen(&fpLock, "r");
    ASSERT_NE(nullptr, fp);
    EXPECT_EQ(0, QORVVirtualSpaceLayerClose(fp, &fpLock));
    EXPECT_FALSE(fixture::Exists(VSPACE_LAYER_ARCHIVE_FILE));

    // A file that cannot be opened gives the lock back.
    unlink(VSPACE_LAYER_FILE);
    QLIBCErrSetCode(0);
    // When the file cannot be opened, Open returns null with ERR_OPEN and releases the lock before
    // returning, so nothing stays held.
    EXPECT_EQ(nullptr, QORVVirtualSpaceLayerOpen(&fpLock, "r"));
    EXPECT_EQ(ERR_OPEN, QLIBCErrGet());
    EXPECT_EQ(nullptr, fpLock);
    EXPECT_TRUE(locktest::OtherCanTake(VSPACE_LAYER_LOCK_FILE, LOCK_EX));
}

// Every operation that needs the lock gives up on a lock another process
// holds, after about 10 seconds of tries, without touching the file.
namespace
{

// One operation under test and its name. PrintTo makes gtest print the name rather than raw bytes.
struct BusyCase {
    const char *szName;
    int (*op)();
};
void PrintTo(const BusyCase &c, std::ostream *os)
{
    *os << c.szName;
}

// Each helper wraps one operation that takes the layer lock and returns only its result, freeing
// what it allocated.
int SetLine()
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    QLIBCSzHashSetValue(&psh, "SPACE", "/dev/md2");
    QLIBCSzHashSetValue(&psh, "HA", "/dev/drbd0");
    QLIBCSzHashSetValue(&psh, "REFERENCE", "/volume1");
    int ret = QORVVirtualSpaceLayerSet("uuid-a", psh);
    QLIBCSzHashFree(psh);
    return ret;
}
int GetLine()
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    VSPACE_LAYER_KEY key = {"uuid-a", nullptr};
    int ret = QORVVirtualSpaceLayerGet(VSPACE_LAYER_FILE, &key, &psh, nullptr);
    QLIBCSzHashFree(psh);
    return ret;
}
int DeleteLine()
{
    return QORVVirtualSpaceLayerDelete("uuid-a", 1);
}
int GetSpacePath()
{
    char szBuf[128];
    return QORVVirtualSpaceLayerSpacepathGet("/dev/x", szBuf, sizeof(szBuf));
}
int GetLayerPath()
{
    char szBuf[128];
    // Looks up the FCACHE layer's path, keyed by the reference path /volume1.
    VSPACE_PATH_KEY key = {"/volume1", nullptr};
    return QORVVirtualSpaceLayerPathGet(VSPACE_ID_FCACHE, &key, szBuf, sizeof(szBuf));
}

class BusyLock : public ::testing::TestWithParam<BusyCase>
{
};

} // namespace

TEST_P(BusyLock, OperationFailsAfterAboutTenSeconds)
{
    const std::string kLine = "uuid-a=\"SPACE:/dev/md2,FCACHE:/dev/x,REFERENCE:/volume1\"\n";
    fixture::WriteFile(VSPACE_LAYER_FILE, kLine);
    // The other process holds the lock exclusively for the whole test.
    LayerLockHolder holder(LOCK_EX);
    ASSERT_TRUE(holder.Held());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, GetParam().op());
    auto elapsed = std::chrono::steady_clock::now() - start;
    // The operation must give up with -1 after at least 9.5 seconds and well before 20.
    EXPECT_GE(elapsed, std::chrono::milliseconds(9500));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // The file must be untouched by the failed operation.
    EXPECT_EQ(kLine, fixture::ReadFile(VSPACE_LAYER_FILE));
    size_t nTries = 0;
    for (const std::string &line : fixture::SyslogLines()) {
        // The message and VSPACE_LAYER_LOCK_FILE are joined as adjacent string literals. Each
        // matching line adds 1 through the bool-to-integer conversion.
        nTries += line.find("failed to lock " VSPACE_LAYER_LOCK_FILE) != std::string::npos;
    }
    // The count is exact, so any change to how many times the lock is retried shows up here.
    EXPECT_EQ(201u, nTries);
}

// Test names come from szName, so each name must be a valid gtest name made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(LayerFile, BusyLock,
                         ::testing::Values(BusyCase{"Set", SetLine}, BusyCase{"Get", GetLine},
                                           BusyCase{"Delete", DeleteLine}, BusyCase{"SpacepathGet", GetSpacePath},
                                           BusyCase{"PathGet", GetLayerPath}),
                         [](const ::testing::TestParamInfo<BusyCase> &info) { return info.param.szName; });
