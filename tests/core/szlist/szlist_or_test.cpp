// Union of two string lists for every pair of sort modes, in place and into
// a new list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_szlist.h"

namespace
{

using Texts = std::vector<std::string>;

// Pushes every text while the list is still unsorted and applies the mode only afterwards, so a
// sorted list here comes from one sort of the whole list rather than from sorted insertions.
PQLIBSZLIST ListSortedBy(const Texts &texts, uint32_t sortMode)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    for (const std::string &text : texts) {
        EXPECT_GE(QLIBCSzListPush(&psl, text.c_str()), 0);
    }
    QLIBCSzListSort(psl, sortMode);
    return psl;
}

} // namespace

TEST(SzListOr, EveryPairOfModes)
{
    const uint32_t U = QLIBSZLIST_UNSORTED, C = QLIBSZLIST_SORT_CASE, N = QLIBSZLIST_SORT_NOCASE;
    // Each case gives the destination and source texts with the mode each is sorted by. It then
    // gives the items and mode expected in the destination after an in-place union, and in the
    // list that a union into a new list returns. In the byte-wise case, for example, {"b","d"}
    // with the unsorted {"e","B","b","a"} stays sorted in place as {"B","a","b","d","e"}. The new
    // list comes out unsorted instead, as the destination followed by the source texts it lacks.
    struct Case {
        const char *what;
        Texts dst;
        uint32_t modeDst;
        Texts src;
        uint32_t modeSrc;
        Texts inPlace;
        uint32_t modeInPlace;
        Texts newList;
        uint32_t modeNew;
    } cases[] = {
        {"both unsorted", {"a", "b"}, U, {"b", "c", "c"}, U, {"a", "b", "c"}, U, {"a", "b", "c", "c"}, U},
        {"unsorted into unsorted keeps case", {"a"}, U, {"A", "a"}, U, {"a", "A"}, U, {"a", "A"}, U},
        {"sorted source into unsorted",
         {"x", "b", "y"},
         U,
         {"a", "b", "c"},
         C,
         {"x", "y", "a", "b", "c"},
         U,
         {"a", "b", "c", "x", "y"},
         U},
        {"case-insensitive source into unsorted",
         {"Bob", "zed"},
         U,
         {"alice", "BOB"},
         N,
         {"zed", "alice", "BOB"},
         U,
         {"alice", "BOB", "zed"},
         U},
        {"both sorted byte-wise",
         {"a", "c", "e"},
         C,
         {"b", "c", "d", "f"},
         C,
         {"a", "b", "c", "d", "e", "f"},
         C,
         {"a", "b", "c", "d", "e", "f"},
         C},
        {"both sorted without case",
         {"Adam", "carl"},
         N,
         {"ADAM", "bob", "Carl", "dora"},
         N,
         {"Adam", "bob", "carl", "dora"},
         N,
         {"Adam", "bob", "carl", "dora"},
         N},
        {"unsorted source into byte-wise sorted",
         {"b", "d"},
         C,
         {"e", "B", "b", "a"},
         U,
         {"B", "a", "b", "d", "e"},
         C,
         {"b", "d", "e", "B", "a"},
         U},
        {"unsorted source into case-insensitively sorted",
         {"Adam", "carl"},
         N,
         {"ADAM", "bob", "Bob"},
         U,
         {"Adam", "bob", "carl"},
         N,
         {"Adam", "carl", "bob"},
         U},
        {"empty source", {"a"}, U, {}, U, {"a"}, U, {"a"}, U},
        {"empty destination", {}, C, {"b", "a"}, U, {"a", "b"}, C, {"b", "a"}, U},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PQLIBSZLIST pslDst = ListSortedBy(c.dst, c.modeDst);
        PQLIBSZLIST pslSrc = ListSortedBy(c.src, c.modeSrc);

        // The union into a new list runs first, while pslDst still holds only its own texts. The
        // in-place union below changes pslDst, so running the two the other way round would
        // compare the new list against a destination already merged.
        PQLIBSZLIST pslNew = QLIBCSzListOr(&pslDst, pslSrc, QLIBSZLIST_OR_NEW);
        ASSERT_NE(pslNew, nullptr);
        EXPECT_NE(pslNew, pslDst);
        EXPECT_EQ(fixture::ListItems(pslNew), c.newList) << "into a new list";
        EXPECT_EQ(pslNew->sortMode, c.modeNew) << "into a new list";
        EXPECT_EQ(pslDst->sortMode, c.modeDst) << "a union into a new list must leave the destination alone";
        QLIBCSzListFree(pslNew);

        // The in-place union returns the destination itself, at the address the handle holds after
        // any growth, so the result must equal pslDst.
        PQLIBSZLIST pslResult = QLIBCSzListOr(&pslDst, pslSrc, QLIBSZLIST_OR_IN_PLACE);
        ASSERT_NE(pslResult, nullptr);
        EXPECT_EQ(pslResult, pslDst);
        EXPECT_EQ(fixture::ListItems(pslDst), c.inPlace) << "in place";
        EXPECT_EQ(pslDst->sortMode, c.modeInPlace) << "in place";
        QLIBCSzListFree(pslDst);
        QLIBCSzListFree(pslSrc);
    }
}

TEST(SzListOr, NewListLeavesTheDestinationUnchanged)
{
    PQLIBSZLIST pslDst = ListSortedBy({"a", "b"}, QLIBSZLIST_UNSORTED);
    PQLIBSZLIST pslSrc = ListSortedBy({"b", "c", "c"}, QLIBSZLIST_UNSORTED);
    PQLIBSZLIST pslNew = QLIBCSzListOr(&pslDst, pslSrc, QLIBSZLIST_OR_NEW);
    ASSERT_NE(pslNew, nullptr);
    EXPECT_EQ(fixture::ListItems(pslDst), (Texts{"a", "b"}));
    // Three short texts fit in a block of the 512-byte minimum. The destination keeps its two
    // items.
    EXPECT_EQ(pslNew->cbAlloc, 512u);
    QLIBCSzListFree(pslNew);
    QLIBCSzListFree(pslDst);
    QLIBCSzListFree(pslSrc);
}

TEST(SzListOr, InPlaceDropsTheDestinationsHoles)
{
    // Inserting at index 2 of an empty list leaves items 0 and 1 as holes, and the source gets a
    // hole at 1 between "y" and "x". The union keeps the three texts, destination first, and no
    // hole from either list.
    PQLIBSZLIST pslDst = QLIBCSzListAlloc(0);
    ASSERT_EQ(QLIBCSzListInsert(&pslDst, 2, "z"), 2);
    PQLIBSZLIST pslSrc = ListSortedBy({"y"}, QLIBSZLIST_UNSORTED);
    ASSERT_EQ(QLIBCSzListInsert(&pslSrc, 2, "x"), 2);
    ASSERT_NE(QLIBCSzListOr(&pslDst, pslSrc, QLIBSZLIST_OR_IN_PLACE), nullptr);
    EXPECT_EQ(fixture::ListItems(pslDst), (Texts{"z", "y", "x"}));
    QLIBCSzListFree(pslDst);
    QLIBCSzListFree(pslSrc);
}

TEST(SzListOr, GrowsTheDestinationAndUpdatesTheHandle)
{
    Texts dst, src, all;
    // The names of 10 or 11 characters cost 15 or 16 bytes each, 630 bytes per list. The
    // destination has therefore already doubled to 1024 bytes with 370 free, and the 630 bytes of
    // source texts force it to grow again.
    for (int i = 0; i < 40; ++i) {
        dst.push_back("dst-name-" + std::to_string(i));
        src.push_back("src-name-" + std::to_string(i));
    }
    all = dst;
    all.insert(all.end(), src.begin(), src.end());
    PQLIBSZLIST pslDst = ListSortedBy(dst, QLIBSZLIST_UNSORTED);
    PQLIBSZLIST pslSrc = ListSortedBy(src, QLIBSZLIST_UNSORTED);
    PQLIBSZLIST pslBefore = pslDst;
    PQLIBSZLIST pslResult = QLIBCSzListOr(&pslDst, pslSrc, QLIBSZLIST_OR_IN_PLACE);
    EXPECT_NE(pslDst, pslBefore);
    EXPECT_EQ(pslResult, pslDst);
    EXPECT_EQ(fixture::ListItems(pslDst), all);
    QLIBCSzListFree(pslDst);
    QLIBCSzListFree(pslSrc);
}

TEST(SzListOr, UnionWithItselfChangesNothing)
{
    // The same list is passed as both destination and source in each of the three modes. Every
    // source text is already present, so nothing may be added and the mode must stay.
    for (uint32_t mode : {QLIBSZLIST_UNSORTED, QLIBSZLIST_SORT_CASE, QLIBSZLIST_SORT_NOCASE}) {
        Texts texts;
        for (int i = 0; i < 60; ++i) {
            texts.push_back(std::string(1, 'n').append(std::to_string(i)));
        }
        PQLIBSZLIST psl = ListSortedBy(texts, mode);
        Texts before = fixture::ListItems(psl);
        ASSERT_NE(QLIBCSzListOr(&psl, psl, QLIBSZLIST_OR_IN_PLACE), nullptr) << mode;
        EXPECT_EQ(fixture::ListItems(psl), before) << mode;
        EXPECT_EQ(psl->sortMode, mode);
        QLIBCSzListFree(psl);
    }
}

TEST(SzListOr, Refusals)
{
    PQLIBSZLIST pslCase = ListSortedBy({"a"}, QLIBSZLIST_SORT_CASE);
    PQLIBSZLIST pslNoCase = ListSortedBy({"a"}, QLIBSZLIST_SORT_NOCASE);
    PQLIBSZLIST pslNull = nullptr;
    // Lists sorted in different modes are refused with ERR_BAD_PARAMETER for both kinds of union.
    // After the null-argument calls as well, pslCase keeps its one item and its byte-wise mode.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzListOr(&pslCase, pslNoCase, QLIBSZLIST_OR_IN_PLACE), nullptr) << "sorted in different modes";
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzListOr(&pslCase, pslNoCase, QLIBSZLIST_OR_NEW), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCSzListOr(nullptr, pslCase, 0), nullptr);
    EXPECT_EQ(QLIBCSzListOr(&pslNull, pslCase, 0), nullptr);
    EXPECT_EQ(QLIBCSzListOr(&pslCase, nullptr, 0), nullptr);
    EXPECT_EQ(fixture::ListItems(pslCase), (Texts{"a"}));
    EXPECT_EQ(pslCase->sortMode, QLIBSZLIST_SORT_CASE);
    QLIBCSzListFree(pslCase);
    QLIBCSzListFree(pslNoCase);
}
