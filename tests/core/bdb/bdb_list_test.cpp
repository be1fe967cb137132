// Stored string lists: a list read back equals the list stored, under the
// key of its upper-cased name, in the stored form of 32-bit offsets; damaged
// stored blocks are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bdb_helpers.h"
#include "fixture.h"
#include "qlib_bdb.h"
#include "qlib_err.h"
#include "qlib_szlist.h"

namespace
{

// Path opened by the fixture for each test and dumped by the key test after it closes the handle.
const char kListsDb[] = "/tmp/.db.lists";

// Pushes the items in order and sorts only when a sort mode is asked for; Push takes the list's
// address, so the call can replace the list pointer.
PQLIBSZLIST MakeList(const std::vector<std::string> &items, uint32_t sortMode)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    for (const std::string &item : items) {
        EXPECT_GE(QLIBCSzListPush(&psl, item.c_str()), 0);
    }
    if (sortMode != QLIBSZLIST_UNSORTED) {
        QLIBCSzListSort(psl, sortMode);
    }
    return psl;
}

// Reads the 32-bit word at the given index in native byte order; memcpy avoids a misaligned read
// from the string's buffer.
uint32_t Word(const std::string &block, size_t index)
{
    uint32_t word;
    memcpy(&word, block.data() + index * 4, 4);
    return word;
}

class BdbList : public testing::Test
{
  protected:
    void SetUp() override
    {
        pDb = bdbtest::Open(kListsDb);
        ASSERT_NE(pDb, nullptr);
    }
    void TearDown() override
    {
        if (pDb) {
            EXPECT_EQ(QLIBCBdbClose(pDb), 0);
        }
    }
    PQLIBBDB pDb = nullptr;
};

} // namespace

TEST_F(BdbList, ListReadsBackAsStored)
{
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) {
        many.push_back("member" + std::to_string(i)); // grows the list past 512 bytes
    }
    struct Case {
        // The rows cover an empty list, an empty string and a non-ASCII item, both sort modes, and
        // a list larger than the 512-byte block.
        const char *name;
        std::vector<std::string> items;
        uint32_t sortMode;
    } cases[] = {
        {"empty", {}, QLIBSZLIST_UNSORTED},
        {"admins", {"admin", "", "Ölaf", "bob"}, QLIBSZLIST_UNSORTED},
        {"sorted", {"c", "a", "b"}, QLIBSZLIST_SORT_CASE},
        {"nocase", {"beta", "Alpha", "gamma"}, QLIBSZLIST_SORT_NOCASE},
        {"many", many, QLIBSZLIST_UNSORTED},
    };
    for (const Case &c : cases) {
        PQLIBSZLIST psl = MakeList(c.items, c.sortMode);
        ASSERT_EQ(QLIBCListDBSet(pDb, c.name, psl), 0) << c.name;
        PQLIBSZLIST pslBack = QLIBCListDBGet(pDb, c.name);
        ASSERT_NE(pslBack, nullptr) << c.name << ": 0x" << std::hex << QLIBCErrGet();
        // The list read back is a new allocation, not the one stored.
        EXPECT_NE(pslBack, psl);
        EXPECT_EQ(pslBack->cbAlloc, psl->cbAlloc) << c.name;
        EXPECT_EQ(pslBack->nItem, psl->nItem) << c.name;
        // The sort mode comes back as stored, which is why the push below must keep the list in
        // order.
        EXPECT_EQ(pslBack->sortMode, c.sortMode) << c.name;
        EXPECT_EQ(fixture::ListItems(pslBack), fixture::ListItems(psl)) << c.name;
        // The list read back works as a list: it grows and keeps its order.
        ASSERT_GE(QLIBCSzListPush(&pslBack, "added"), 0);
        // The search has to match the list's sort mode: the nocase list is searched with CaseFind.
        int found = c.sortMode == QLIBSZLIST_SORT_NOCASE ? QLIBCSzListCaseFind(pslBack, "added")
                                                         : QLIBCSzListFind(pslBack, "added");
        EXPECT_GE(found, 0) << c.name;
        QLIBCSzListFree(psl);
        QLIBCSzListFree(pslBack);
    }
}

TEST_F(BdbList, HolesSurviveTheRoundTrip)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // Inserting at index 3 into an empty list returns 3 and leaves items 0 to 2 as holes.
    ASSERT_EQ(QLIBCSzListInsert(&psl, 3, "third"), 3);
    ASSERT_EQ(QLIBCListDBSet(pDb, "holes", psl), 0);
    PQLIBSZLIST pslBack = QLIBCListDBGet(pDb, "holes");
    ASSERT_NE(pslBack, nullptr);
    EXPECT_EQ(fixture::ListItems(pslBack), (std::vector<std::string>{"", "", "", "third"}));
    // A hole points at the shared empty text instead of at a text of its own.
    EXPECT_EQ(pslBack->rgoffItem[0], pslBack->offEmpty) << "a hole stays a hole";
    QLIBCSzListFree(psl);
    QLIBCSzListFree(pslBack);
}

TEST_F(BdbList, KeyIsTheUpperCasedNameWithOrWithoutMark)
{
    PQLIBSZLIST psl = MakeList({"x"}, QLIBSZLIST_UNSORTED);
    // DBSet stores the list under '#' plus the upper-cased name; DBSet1 with 0 stores it without
    // the '#', and GetEx with 1 looks only for the marked key.
    ASSERT_EQ(QLIBCListDBSet(pDb, "Administrators", psl), 0);
    ASSERT_EQ(QLIBCListDBSet1(pDb, "users", psl, 0), 0);
    ASSERT_EQ(QLIBCListDBSet(pDb, "größe", psl), 0); // "ß" upper-cases to "SS": the key grows

    PQLIBSZLIST pslNoMark = QLIBCListDBGetEx(pDb, "USERS", 0);
    EXPECT_NE(pslNoMark, nullptr);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCListDBGetEx(pDb, "users", 1), nullptr) << "stored without the mark";
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    // The lookup with the name already upper-cased finds the same record.
    PQLIBSZLIST pslGrown = QLIBCListDBGet(pDb, "GRÖSSE");
    EXPECT_NE(pslGrown, nullptr);

    ASSERT_EQ(QLIBCBdbClose(pDb), 0);
    pDb = nullptr;
    bdbtest::Records dumped = bdbtest::Dump(kListsDb);
    std::vector<std::string> keys;
    for (const auto &record : dumped) {
        keys.push_back(record.first);
    }
    // The dump lists keys in byte order, so the two '#' keys come before USERS; every key ends in
    // its NUL.
    EXPECT_EQ(keys, (std::vector<std::string>{std::string("#ADMINISTRATORS\0", 16), std::string("#GRÖSSE\0", 9),
                                              std::string("USERS\0", 6)}));
    // The stored value is the block in its stored form, scrambled.
    std::string block = bdbtest::Scrambled(dumped[0].second);
    ASSERT_EQ(block.size(), 512u);
    // The block is 512 bytes: header words 0 to 5, then one offset per item from word 6. The one
    // text, "x" and its NUL, sits at offsets 510 and 511, and the empty text at 511 shares that
    // NUL. Seven words end at byte 28, so the gap from 28 to 509 is 482 bytes.
    EXPECT_EQ(Word(block, 0), 512u) << "cbAlloc";
    EXPECT_EQ(Word(block, 1), 1u) << "nItem";
    EXPECT_EQ(Word(block, 3), 0u) << "sortMode";
    EXPECT_EQ(Word(block, 4), 510u) << "offset of the lowest text";
    EXPECT_EQ(Word(block, 5), 511u) << "offset of the empty text";
    EXPECT_EQ(Word(block, 6), 510u) << "offset of item 0";
    EXPECT_EQ(block.substr(510), std::string("x\0", 2));
    EXPECT_EQ(block.substr(28, 510 - 28), std::string(482, '\0')) << "the free gap is stored zeroed";

    QLIBCSzListFree(psl);
    QLIBCSzListFree(pslNoMark);
    QLIBCSzListFree(pslGrown);
}

TEST_F(BdbList, SetReplacesTheStoredList)
{
    // Storing a second list under the same name replaces the first.
    PQLIBSZLIST pslOld = MakeList({"old"}, QLIBSZLIST_UNSORTED);
    PQLIBSZLIST pslNew = MakeList({"new", "newer"}, QLIBSZLIST_UNSORTED);
    ASSERT_EQ(QLIBCListDBSet(pDb, "list", pslOld), 0);
    ASSERT_EQ(QLIBCListDBSet(pDb, "list", pslNew), 0);
    PQLIBSZLIST pslBack = QLIBCListDBGet(pDb, "list");
    ASSERT_NE(pslBack, nullptr);
    EXPECT_EQ(fixture::ListItems(pslBack), (std::vector<std::string>{"new", "newer"}));
    QLIBCSzListFree(pslOld);
    QLIBCSzListFree(pslNew);
    QLIBCSzListFree(pslBack);
}

TEST_F(BdbList, DamagedStoredBlocksAreRefused)
{
    PQLIBSZLIST psl = MakeList({"alpha", "beta"}, QLIBSZLIST_UNSORTED);
    // Packing into exactly cbAlloc bytes gives a buffer the test releases with free.
    void *pPacked = QLIBCListDBPack(psl, psl->cbAlloc);
    ASSERT_NE(pPacked, nullptr);
    std::string good(static_cast<char *>(pPacked), psl->cbAlloc);
    free(pPacked);

    // Returns a copy of the good block with one header or offset word overwritten.
    auto with = [&](size_t word, uint32_t value) {
        std::string block = good;
        memcpy(block.data() + word * 4, &value, 4);
        return block;
    };
    struct Case {
        const char *what;
        std::string block;
    } cases[] = {
        {"cut short", good.substr(0, 300)},       {"header only", good.substr(0, 20)},
        {"size word differs", with(0, 1024)},     {"item count past the texts", with(1, 200)},
        {"item count huge", with(1, 0x40000000)}, {"free bytes overlap the texts", with(2, 600)},
        {"unknown sort mode", with(3, 7)},        {"lowest text past the end", with(4, 600)},
        {"empty text not last", with(5, 500)},    {"item outside the texts", with(6, 30)},
        {"item past the end", with(7, 4000)},     {"last byte not zero", good.substr(0, 511) + "x"},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        PQLIBSZLIST pslBad = QLIBCListDBUnpack(c.block.data(), c.block.size());
        EXPECT_EQ(pslBad, nullptr) << c.what;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT) << c.what;
        QLIBCSzListFree(pslBad);
    }
    PQLIBSZLIST pslGood = QLIBCListDBUnpack(good.data(), good.size());
    ASSERT_NE(pslGood, nullptr);
    EXPECT_EQ(fixture::ListItems(pslGood), (std::vector<std::string>{"alpha", "beta"}));
    QLIBCSzListFree(pslGood);

    // A damaged record in a database fails the read the same way.
    std::string damaged = with(1, 200);
    // The key is the one QLIBCListDBGet builds for "broken": a '#', the upper-cased name and a
    // NUL.
    ASSERT_EQ(bdbtest::Set(pDb, std::string("#BROKEN\0", 8), damaged), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCListDBGet(pDb, "broken"), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT);
    QLIBCSzListFree(psl);
}

TEST_F(BdbList, BadArgumentsAreRefused)
{
    PQLIBSZLIST psl = MakeList({"a"}, QLIBSZLIST_UNSORTED);
    QLIBCErrSetCode(0);
    // Every call in this run is refused, but only the code left by the last one is checked.
    EXPECT_EQ(QLIBCListDBSet(nullptr, "k", psl), -1);
    EXPECT_EQ(QLIBCListDBSet(pDb, nullptr, psl), -1);
    EXPECT_EQ(QLIBCListDBSet(pDb, "k", nullptr), -1);
    EXPECT_EQ(QLIBCListDBGet(nullptr, "k"), nullptr);
    EXPECT_EQ(QLIBCListDBGetEx(pDb, nullptr, 0), nullptr);
    // A buffer one byte smaller than cbAlloc is refused.
    EXPECT_EQ(QLIBCListDBPack(psl, psl->cbAlloc - 1), nullptr);
    EXPECT_EQ(QLIBCListDBPack(nullptr, 512), nullptr);
    EXPECT_EQ(QLIBCListDBUnpack(nullptr, 512), nullptr);
    EXPECT_EQ(QLIBCListDBUnpack("x", 0), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    // A name never stored gives ERR_NOT_FOUND, not a bad parameter.
    EXPECT_EQ(QLIBCListDBGet(pDb, "never stored"), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    QLIBCSzListFree(psl);
}
