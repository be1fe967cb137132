// The string list: one block, its byte accounting, growth, holes, the sort
// modes and the searches.
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"

namespace
{

// Pushes the texts first and sorts once at the end. A new list already records the unsorted mode,
// so no sort is called for it.
PQLIBSZLIST ListOf(const std::vector<std::string> &texts, uint32_t sortMode = QLIBSZLIST_UNSORTED)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    for (const std::string &text : texts) {
        EXPECT_GE(QLIBCSzListPush(&psl, text.c_str()), 0) << text;
    }
    if (sortMode != QLIBSZLIST_UNSORTED) {
        QLIBCSzListSort(psl, sortMode);
    }
    return psl;
}

// The block's final byte. A fresh list keeps a NUL there, and holes and a text placed at the very
// end share it as their terminator.
const char *LastByte(PQLIBSZLIST psl)
{
    return reinterpret_cast<const char *>(psl) + psl->cbAlloc - 1;
}

using Texts = std::vector<std::string>;

} // namespace

// Requests below 512 bytes, zero and negative ones included, get 512, and larger ones are kept as
// asked. The first 24 bytes are the header. offLow equals cbAlloc while no text is stored, and
// offEmpty names the final byte.
TEST(SzList, AllocGivesAtLeast512Bytes)
{
    struct Case {
        int cb;
        uint32_t cbAlloc;
    } cases[] = {{0, 512}, {-5, 512}, {128, 512}, {512, 512}, {513, 513}, {4096, 4096}};
    for (const Case &c : cases) {
        PQLIBSZLIST psl = QLIBCSzListAlloc(c.cb);
        ASSERT_NE(psl, nullptr);
        EXPECT_EQ(psl->cbAlloc, c.cbAlloc) << c.cb;
        EXPECT_EQ(psl->cbFree, c.cbAlloc - 24) << c.cb;
        EXPECT_EQ(psl->nItem, 0u);
        EXPECT_EQ(psl->sortMode, QLIBSZLIST_UNSORTED);
        EXPECT_EQ(psl->offLow, c.cbAlloc);
        EXPECT_EQ(psl->offEmpty, c.cbAlloc - 1);
        EXPECT_EQ(*LastByte(psl), '\0');
        QLIBCSzListFree(psl);
    }
    QLIBCSzListFree(nullptr);
}

TEST(SzList, FirstTextEndsAtTheLastByte)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    EXPECT_EQ(QLIBCSzListPush(&psl, "abc"), 0);
    // 'abc' costs 8 bytes: a 4-byte slot plus offsets 508 to 511, with its NUL on the final byte.
    // So cbFree falls from 488 to 480 and offLow to 508.
    EXPECT_EQ(psl->cbFree, 480u);
    EXPECT_EQ(QLIBCSzListGet(psl, 0) + 3, LastByte(psl)) << "the text's NUL should be the shared empty byte";
    EXPECT_EQ(psl->offLow, 508u);
    QLIBCSzListFree(psl);
}

TEST(SzList, InsertPastTheEndFillsTheGapWithHoles)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    EXPECT_EQ(QLIBCSzListInsert(&psl, 3, "xy"), 3);
    EXPECT_EQ(psl->nItem, 4u);
    // Four 4-byte slots, three of them holes, plus 3 bytes for 'xy' and its NUL make 19 bytes,
    // leaving 469.
    EXPECT_EQ(psl->cbFree, 488u - (12 + 4 + 2 + 1));
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"", "", "", "xy"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QLIBCSzListGet(psl, i), LastByte(psl)) << "item " << i << " should be a hole";
    }
    // Holes are passed over by searches and dropped by sorting.
    EXPECT_EQ(QLIBCSzListFind(psl, ""), -1);
    // Sorting drops the three holes, so only one slot and the 3 text bytes stay charged: 481 free.
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"xy"}));
    EXPECT_EQ(psl->cbFree, 488u - 7);
    QLIBCSzListFree(psl);
}

TEST(SzList, AnEmptyFirstTextIsAnItemNotAHole)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // An empty first text gets its own NUL below the final byte, so it is an item that Find and
    // sorting keep. cbFree still equals offLow minus the header minus one slot per item.
    ASSERT_EQ(QLIBCSzListPush(&psl, ""), 0);
    ASSERT_EQ(QLIBCSzListPush(&psl, "b"), 1);
    EXPECT_NE(QLIBCSzListGet(psl, 0), LastByte(psl));
    EXPECT_EQ(QLIBCSzListFind(psl, ""), 0);
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"", "b"})) << "sorting must keep an empty line";
    EXPECT_EQ(psl->cbFree, psl->offLow - 24 - 4 * psl->nItem);
    QLIBCSzListFree(psl);
}

TEST(SzList, GrowsByDoublingAndKeepsTheOrder)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // 488 free bytes: a text of 483 bytes costs exactly 488 and still fits.
    std::string big(483, 'x');
    ASSERT_EQ(QLIBCSzListPush(&psl, big.c_str()), 0);
    EXPECT_EQ(psl->cbAlloc, 512u);
    EXPECT_EQ(psl->cbFree, 0u);
    PQLIBSZLIST pslBefore = psl;
    // 'next' needs 9 bytes with none free, so the block doubles to 1024 and moves, leaving 1024 -
    // 24 - 488 - 9 = 503 free.
    ASSERT_EQ(QLIBCSzListPush(&psl, "next"), 1);
    EXPECT_NE(psl, pslBefore) << "the caller's handle should follow the moved list";
    EXPECT_EQ(psl->cbAlloc, 1024u);
    EXPECT_EQ(psl->cbFree, 1024u - 24 - (483 + 5) - (4 + 5));
    EXPECT_EQ(fixture::ListItems(psl), (Texts{big, "next"}));

    std::vector<std::string> expected = {big, "next"};
    // The names cost 10 bytes up to name9, 11 up to name99 and 12 up to name299, 3490 in all. With
    // the first two items and the header that makes 4011 bytes: past 2048, within 4096.
    for (int i = 0; i < 300; ++i) {
        std::string text = "name" + std::to_string(i);
        ASSERT_EQ(QLIBCSzListPush(&psl, text.c_str()), i + 2);
        expected.push_back(text);
    }
    EXPECT_EQ(psl->cbAlloc, 4096u);
    EXPECT_EQ(fixture::ListItems(psl), expected);
    QLIBCSzListFree(psl);
}

TEST(SzList, GrowingReclaimsRemovedTexts)
{
    PQLIBSZLIST psl = ListOf({std::string(200, 'a'), std::string(200, 'b'), "c"});
    EXPECT_STREQ(QLIBCSzListShift(psl), std::string(200, 'a').c_str()) << "a removed text stays readable";
    // The texts cost 205, 205 and 6 bytes. Shift returns only the first one's 4-byte slot, not its
    // 201 text bytes, so 76 bytes stay free.
    EXPECT_EQ(psl->cbFree, 488u - 205 - 205 - 6 + 4);
    PQLIBSZLIST pslNew = QLIBCSzListExpand(psl);
    ASSERT_NE(pslNew, nullptr);
    EXPECT_EQ(pslNew->cbAlloc, 1024u);
    // Expand copies only the live texts into the doubled block, so the shifted text's bytes are
    // free again.
    EXPECT_EQ(pslNew->cbFree, 1024u - 24 - 205 - 6);
    EXPECT_EQ(fixture::ListItems(pslNew), (Texts{std::string(200, 'b'), "c"}));
    QLIBCSzListFree(pslNew);
}

TEST(SzList, TextsFromTheListItselfSurviveGrowth)
{
    // 470 characters cost 475 bytes and leave 13 free. Pushing the list's own item must grow the
    // list while the pointer passed still reads the old block, and the insert and the two sets
    // below repeat this.
    PQLIBSZLIST psl = ListOf({std::string(470, 'q')});
    // Too little room for a second copy: the push moves the list while the
    // text pushed lies in the old block.
    ASSERT_EQ(QLIBCSzListPush(&psl, QLIBCSzListGet(psl, 0)), 1);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{std::string(470, 'q'), std::string(470, 'q')}));
    ASSERT_EQ(QLIBCSzListInsert(&psl, 0, QLIBCSzListGet(psl, 1)), 0);
    ASSERT_EQ(QLIBCSzListSet(&psl, 1, (std::string(QLIBCSzListGet(psl, 2)) + "longer").c_str()), 1);
    ASSERT_EQ(QLIBCSzListSet(&psl, 0, QLIBCSzListGet(psl, 1)), 0);
    EXPECT_EQ(std::string(QLIBCSzListGet(psl, 0)), std::string(470, 'q') + "longer");
    QLIBCSzListFree(psl);
}

TEST(SzList, SortedByteWiseInsertionKeepsTheOrder)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // Sorting the empty list sets the byte-wise mode. Each later push, unshift or insert is placed
    // by the order and returns where the text landed.
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_CASE);
    EXPECT_EQ(QLIBCSzListPush(&psl, "b"), 0);
    EXPECT_EQ(QLIBCSzListPush(&psl, "a"), 0);
    EXPECT_EQ(QLIBCSzListPush(&psl, "c"), 2);
    EXPECT_EQ(QLIBCSzListUnshift(&psl, "bb"), 2) << "a sorted list ignores the place asked for";
    // Byte-wise, upper-case letters sort before lower-case ones, so 'B' lands in front of 'a'.
    EXPECT_EQ(QLIBCSzListInsert(&psl, 0, "B"), 0);
    EXPECT_EQ(QLIBCSzListInsert(&psl, 1, "b"), 2) << "an equal text goes before the one found";
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"B", "a", "b", "b", "bb", "c"}));
    EXPECT_EQ(QLIBCSzListFind(psl, "bb"), 4);
    EXPECT_EQ(QLIBCSzListFind(psl, "A"), -1);
    QLIBCSzListFree(psl);
}

TEST(SzList, CaseInsensitiveSortUsesTheUnicodeComparison)
{
    PQLIBSZLIST psl = ListOf({"zoë", "Émile", "東京", "ödön", "Adam", "straße", "ärger", "Bob"});
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
    EXPECT_EQ(psl->sortMode, QLIBSZLIST_SORT_NOCASE);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"Adam", "ärger", "Bob", "Émile", "ödön", "straße", "zoë", "東京"}));
    for (uint32_t i = 1; i < psl->nItem; ++i) {
        EXPECT_LE(QLIBCUnicodeUTF8StrCaseCmp(QLIBCSzListGet(psl, static_cast<int>(i) - 1),
                                             QLIBCSzListGet(psl, static_cast<int>(i))),
                  0)
            << "items " << i - 1 << " and " << i;
    }
    // The probes show 'STRASSE' matching 'straße' but 'Zoe' not matching 'zoë', and the empty text
    // found nowhere.
    struct Case {
        const char *probe;
        int idx;
    } cases[] = {
        {"ADAM", 0}, {"adam", 0}, {"STRASSE", 5}, {"Strasse", 5}, {"ZOË", 6}, {"Zoe", -1}, {"東京", 7}, {"", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QLIBCSzListCaseFind(psl, c.probe), c.idx) << c.probe;
    }
    // Insertion keeps the order: "BOB" equals "Bob" and goes before it.
    EXPECT_EQ(QLIBCSzListPush(&psl, "BOB"), 2);
    // After 'BOB' the list has nine items. 'Charlotte' falls between 'Bob' at 3 and 'Émile', so it
    // lands at 4. 'ZZ' falls between 'zoë' at 8 and '東京', so it lands at 9.
    EXPECT_EQ(QLIBCSzListPush(&psl, "Charlotte"), 4);
    EXPECT_EQ(QLIBCSzListUnshift(&psl, "ZZ"), 9);
    QLIBCSzListFree(psl);
}

namespace
{

// The list's own order: UTF-8 texts as the collator compares them, then
// the others byte-wise.
bool IsUtf8(const std::string &text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t cUnits = 0;
    // Preflights the conversion with no output buffer. Only the two invalid-character codes mark a
    // text as not UTF-8; any other status, such as the overflow error this preflight gives, counts
    // as UTF-8.
    u_strFromUTF8(nullptr, 0, &cUnits, text.data(), static_cast<int32_t>(text.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_CHAR_FOUND;
}

int ListOrder(const std::string &a, const std::string &b)
{
    auto isUtf8 = IsUtf8;
    bool blA = isUtf8(a), blB = isUtf8(b);
    // A UTF-8 text always comes before one that is not.
    if (blA != blB) {
        return blA ? -1 : 1;
    }
    if (!blA) {
        // Two texts that are not UTF-8 compare by strcmp, reduced to -1, 0 or 1.
        int r = strcmp(a.c_str(), b.c_str());
        return r < 0 ? -1 : r > 0;
    }
    return QLIBCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str());
}

// Inserts every name one by one (each placed by a binary search), then
// checks the list against the collator's own comparison: neighbours in
// order, every name found in any case of its ASCII letters (UTF-8 ones) at an item the
// collator calls equal, the absent ones not found, and the same order as a
// sort of the whole list.
void ExpectSearchesAgreeWithTheCollator(const Texts &names, const Texts &absent)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    ASSERT_NE(psl, nullptr);
    // The caseless mode is set before any push, so each push is a sorted insertion.
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
    for (const std::string &name : names) {
        ASSERT_GE(QLIBCSzListPush(&psl, name.c_str()), 0) << name;
    }
    for (uint32_t i = 1; i < psl->nItem; ++i) {
        EXPECT_LE(ListOrder(QLIBCSzListGet(psl, static_cast<int>(i) - 1), QLIBCSzListGet(psl, static_cast<int>(i))), 0)
            << "items " << QLIBCSzListGet(psl, static_cast<int>(i) - 1) << " and "
            << QLIBCSzListGet(psl, static_cast<int>(i));
    }
    for (const std::string &name : names) {
        // Texts that are not UTF-8 compare byte-wise, case and all.
        for (bool blFlip : {false, IsUtf8(name)}) {
            std::string probe = name;
            for (char &c : probe) {
                if (blFlip && c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                } else if (blFlip && c >= 'A' && c <= 'Z') {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            int idx = QLIBCSzListCaseFind(psl, probe.c_str());
            ASSERT_GE(idx, 0) << probe;
            // The item found need only compare equal to the probe, since another name that the
            // collator calls equal may be found instead.
            EXPECT_EQ(ListOrder(QLIBCSzListGet(psl, idx), probe), 0) << probe;
        }
    }
    for (const std::string &text : absent) {
        int idx = QLIBCSzListCaseFind(psl, text.c_str());
        bool blEqualExists = false;
        for (const std::string &name : names) {
            blEqualExists = blEqualExists || ListOrder(name, text) == 0;
        }
        // An absent probe may still equal a stored name, so the search must succeed exactly when
        // such a name exists.
        EXPECT_EQ(idx >= 0, blEqualExists) << text;
    }
    // A list made by one sort of all the names must hold, item by item, texts equal to those
    // placed by insertion.
    PQLIBSZLIST pslSorted = QLIBCSzListAlloc(0);
    ASSERT_NE(pslSorted, nullptr);
    for (const std::string &name : names) {
        ASSERT_GE(QLIBCSzListPush(&pslSorted, name.c_str()), 0);
    }
    QLIBCSzListSort(pslSorted, QLIBSZLIST_SORT_NOCASE);
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        EXPECT_EQ(ListOrder(QLIBCSzListGet(psl, static_cast<int>(i)), QLIBCSzListGet(pslSorted, static_cast<int>(i))),
                  0)
            << "item " << i;
    }
    QLIBCSzListFree(psl);
    QLIBCSzListFree(pslSorted);
}

// Every text that n pieces of a set make in a row, for each set and its n,
// each text once (pieces put together can repeat a text).
Texts Joined(const std::vector<std::pair<Texts, int>> &sets)
{
    Texts names;
    for (const auto &[pieces, n] : sets) {
        // Starts from one empty text, so the first round yields each piece alone. Pieces {"a","b"}
        // with n 2 give "aa", "ab", "ba" and "bb".
        Texts joined = {""};
        for (int k = 0; k < n; ++k) {
            Texts longer;
            for (const std::string &head : joined) {
                for (const std::string &piece : pieces) {
                    longer.push_back(head + piece);
                }
            }
            joined.swap(longer);
        }
        names.insert(names.end(), joined.begin(), joined.end());
    }
    // Sorting and unique drop texts produced more than once, so each name is pushed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

// Searching a case-insensitive list compares plain ASCII texts without the
// collator where its order allows; every search and insertion must still
// agree with the collator's own comparison, for texts of punctuation,
// digits, spaces, prefixes of one another, and next to non-ASCII texts.
TEST(SzList, CaseInsensitiveSearchAgreesWithTheCollatorOnAsciiTexts)
{
    ExpectSearchesAgreeWithTheCollator(
        {"admin", "Admin_2", "admin-2", "admin 2",  "admin.2", "ADMIN2",  "admin10", "admin9", "a",       "A_",
         "_a",    "-a",      "~",       "{x}",      "x@y",     "user_01", "User01",  "user-1", "us",      "usé",
         "Émile", "emile",   "zoë",     "zoe_1",    "Z",       "0",       "00",      "9lives", "a'b",     "a\"b",
         "a`b",   "a|b",     "straße",  "STRASSE1", "Ödön",    "odon",    "東京",    "q\x7f",  "ab\x01c", "abc"},
        {"admin3", "admin_", "b", "", "zz", "user_0", "a b", "~~", "emil"});
}

// Texts that share a non-ASCII beginning are told apart where they first
// differ: shared accented letters, combining marks, ligatures, letters that
// upper-case to two, scripts without case, letters that join the character
// after them ("L·"), and tails that are not UTF-8 or hold control
// characters, in every combination of three pieces.
TEST(SzList, CaseInsensitiveSearchAgreesWithTheCollatorAfterSharedNonAsciiText)
{
    // 19 pieces joined three at a time give up to 6859 names.
    const Texts pieces = {"É", "e\xCC\x81", "ß",    "SS",   "東京", "σ", "Σ", "ǆ",        "_1",
                          "a", "B",         "\xFF", "\x01", "İ",    "-", "L", "\xC2\xB7", "\xEF\xB7\x91",
                          "4"};
    ExpectSearchesAgreeWithTheCollator(Joined({{pieces, 3}}), {"ÉÉ", "東京東京_2", "ß_",
                                                               "e\xCC\x81"
                                                               "a",
                                                               "Σσ-x", "\xFF\xFE"});
}

// Texts that first differ where one of them holds a character that is not
// ASCII are ordered by the two characters' first-level weights where each
// has one, and by the collator otherwise: accented and plain letters,
// letters that upper-case to two or to one with a mark, other scripts,
// characters outside the first plane, noncharacters, combining marks, a
// Thai vowel that joins the consonant after it and "L·", each pair of
// pieces and every three of the letters.
TEST(SzList, CaseInsensitiveSearchAgreesWithTheCollatorAtNonAsciiDifferences)
{
    const Texts letters = {"A", "b", "Á", "å", "Æ", "ø", "Ł", "ß", "ﬀ", "Ω", "я", "東", "한", "-"};
    const Texts others = {"ŉ",
                          "ǰ",
                          "İ",
                          "ı",
                          "ก",
                          "เ",
                          "e\xCC\x81",
                          "\xCC\x81",
                          "L",
                          "\xC2\xB7",
                          "_1",
                          "\xEF\xBF\xBE",
                          "\xF0\x9D\x94\xB8",
                          "\xF4\x8F\xBF\xBF",
                          "\xF0\x90\x90\x80",
                          "\xFF"};
    // The 30 pieces in pairs give up to 900 names, and the 14 letters in threes up to 2744 more.
    Texts pieces = letters;
    pieces.insert(pieces.end(), others.begin(), others.end());
    ExpectSearchesAgreeWithTheCollator(Joined({{pieces, 2}, {letters, 3}}), {"ÅÅ", "東東東", "ß-",
                                                                             "\xF0\x9D\x94\xB8"
                                                                             "b",
                                                                             "Łł"});
}

TEST(SzList, TextsThatAreNotUtf8SortAfterTheOthers)
{
    PQLIBSZLIST psl = ListOf({"\xFF"
                              "b",
                              "beta",
                              "\xFF"
                              "a",
                              "Alpha"});
    // The two texts that are not UTF-8 go last and compare byte-wise with each other.
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"Alpha", "beta",
                                              "\xFF"
                                              "a",
                                              "\xFF"
                                              "b"}));
    EXPECT_EQ(QLIBCSzListCaseFind(psl, "\xFF"
                                       "b"),
              3);
    EXPECT_EQ(QLIBCSzListCaseFind(psl, "BETA"), 1);
    // Byte-wise, '0' sorts before 'a', so this text lands at 2, ahead of the other two such texts.
    EXPECT_EQ(QLIBCSzListPush(&psl, "\xFF"
                                    "0"),
              2);
    // 'gamma' sorts after 'beta' but before every text that is not UTF-8.
    EXPECT_EQ(QLIBCSzListPush(&psl, "gamma"), 2);
    QLIBCSzListFree(psl);
}

TEST(SzList, SearchesOfTheWrongKindAreRefused)
{
    PQLIBSZLIST pslNoCase = ListOf({"a"}, QLIBSZLIST_SORT_NOCASE);
    PQLIBSZLIST pslCase = ListOf({"a"}, QLIBSZLIST_SORT_CASE);
    // Find is refused on a caseless list and CaseFind on a byte-wise one. A search of the right
    // kind that finds nothing sets no code.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzListFind(pslNoCase, "a"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzListCaseFind(pslCase, "a"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzListFind(pslCase, "b"), -1);
    EXPECT_EQ(QLIBCErrGet(), 0) << "an absent text sets no code";
    QLIBCSzListFree(pslNoCase);
    QLIBCSzListFree(pslCase);
}

TEST(SzList, UnsortedSearchesScanInIndexOrder)
{
    PQLIBSZLIST psl = ListOf({"Bob", "alice", "bob", "ALICE"});
    // Unsorted searches return the first match from index 0. Find needs the exact case, while
    // CaseFind takes 'Bob' at 0 for 'BOB'.
    EXPECT_EQ(QLIBCSzListFind(psl, "bob"), 2);
    EXPECT_EQ(QLIBCSzListCaseFind(psl, "BOB"), 0);
    EXPECT_EQ(QLIBCSzListCaseFind(psl, "Alice"), 1);
    EXPECT_EQ(QLIBCSzListCaseFind(psl, "carol"), -1);
    QLIBCSzListFree(psl);
}

TEST(SzList, SetOfAFullListGrowsAndKeepsTheOtherItems)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    std::vector<std::string> expected;
    // Each 'tN' costs 7 bytes. Pushing stops after 69 texts, with 5 bytes left.
    for (int i = 0; psl->cbFree >= 8; ++i) {
        expected.push_back(std::string(1, 't').append(std::to_string(i % 10)));
        ASSERT_GE(QLIBCSzListPush(&psl, expected.back().c_str()), 0);
    }
    ASSERT_EQ(psl->cbAlloc, 512u);
    std::string longer(40, 'L');
    // The 41 bytes needed do not fit in 5, so the block doubles. The other 68 items must survive
    // the move.
    EXPECT_EQ(QLIBCSzListSet(&psl, 0, longer.c_str()), 0);
    EXPECT_EQ(psl->cbAlloc, 1024u);
    expected[0] = longer;
    EXPECT_EQ(fixture::ListItems(psl), expected);

    // A shorter text is written over the old one, in the same block.
    PQLIBSZLIST pslBefore = psl;
    uint32_t cbFreeBefore = psl->cbFree;
    EXPECT_EQ(QLIBCSzListSet(&psl, 0, "s"), 0);
    EXPECT_EQ(psl, pslBefore);
    EXPECT_EQ(psl->cbFree, cbFreeBefore);
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "s");
    QLIBCSzListFree(psl);
}

TEST(SzList, SetOfASortedListReturnsTheNewIndex)
{
    PQLIBSZLIST psl = ListOf({"b", "d", "f"}, QLIBSZLIST_SORT_CASE);
    // Set takes the item out and places the new text by the order: 'e' replacing 'b' lands at 1,
    // and 'a longer text' replacing 'f' lands first.
    EXPECT_EQ(QLIBCSzListSet(&psl, 0, "e"), 1);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"d", "e", "f"}));
    EXPECT_EQ(QLIBCSzListSet(&psl, 2, "a longer text"), 0);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"a longer text", "d", "e"}));
    QLIBCSzListFree(psl);

    psl = ListOf({"Bob", "carl"}, QLIBSZLIST_SORT_NOCASE);
    // In the caseless mode 'ADAM' replaces 'carl' and sorts before 'Bob'.
    EXPECT_EQ(QLIBCSzListSet(&psl, 1, "ADAM"), 0);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"ADAM", "Bob"}));
    QLIBCSzListFree(psl);
}

TEST(SzList, SetOfAHoleStoresTheText)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    ASSERT_EQ(QLIBCSzListInsert(&psl, 2, "c"), 2);
    EXPECT_EQ(QLIBCSzListSet(&psl, 0, "a"), 0);
    // The empty text gets its own byte, and the shared final byte must stay NUL.
    EXPECT_EQ(QLIBCSzListSet(&psl, 1, ""), 1);
    EXPECT_NE(QLIBCSzListGet(psl, 1), LastByte(psl)) << "a set item is no hole any more";
    EXPECT_EQ(*LastByte(psl), '\0');
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"a", "", "c"}));
    QLIBCSzListFree(psl);
}

TEST(SzList, RemovePopShift)
{
    PQLIBSZLIST psl = ListOf({"a", "b", "c", "d"});
    EXPECT_STREQ(QLIBCSzListRemove(psl, 1), "b");
    EXPECT_STREQ(QLIBCSzListPop(psl), "d");
    EXPECT_STREQ(QLIBCSzListShift(psl), "a");
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"c"}));
    // Four items cost 6 bytes each. The three removals return only their slots, so 476 bytes stay
    // free.
    EXPECT_EQ(psl->cbFree, 488u - 4 * 6 + 3 * 4);
    EXPECT_STREQ(QLIBCSzListPop(psl), "c");
    QLIBCSzListFree(psl);
}

TEST(SzList, RefusalsOfBadArguments)
{
    PQLIBSZLIST psl = ListOf({"a", "b"});
    PQLIBSZLIST pslEmpty = QLIBCSzListAlloc(0);
    PQLIBSZLIST pslNull = nullptr;
    // Every call runs while the array is initialised, before any check, and none may change psl.
    struct Case {
        const char *what;
        bool failed;
    } cases[] = {
        {"Get(-1)", QLIBCSzListGet(psl, -1) == nullptr},
        {"Get(nItem)", QLIBCSzListGet(psl, 2) == nullptr},
        {"Get(null)", QLIBCSzListGet(nullptr, 0) == nullptr},
        {"Remove(empty)", QLIBCSzListRemove(pslEmpty, 0) == nullptr},
        {"Remove(nItem)", QLIBCSzListRemove(psl, 2) == nullptr},
        {"Pop(empty)", QLIBCSzListPop(pslEmpty) == nullptr},
        {"Shift(empty)", QLIBCSzListShift(pslEmpty) == nullptr},
        {"Pop(null)", QLIBCSzListPop(nullptr) == nullptr},
        {"Insert(-1)", QLIBCSzListInsert(&psl, -1, "x") == -1},
        {"Insert(null text)", QLIBCSzListInsert(&psl, 0, nullptr) == -1},
        {"Insert(null list)", QLIBCSzListInsert(&pslNull, 0, "x") == -1},
        {"Insert(null handle)", QLIBCSzListInsert(nullptr, 0, "x") == -1},
        {"Push(null handle)", QLIBCSzListPush(nullptr, "x") == -1},
        {"Set(nItem)", QLIBCSzListSet(&psl, 2, "x") == -1},
        {"Set(-1)", QLIBCSzListSet(&psl, -1, "x") == -1},
        {"Set(null text)", QLIBCSzListSet(&psl, 0, nullptr) == -1},
        {"Find(null)", QLIBCSzListFind(psl, nullptr) == -1},
        {"CaseFind(null list)", QLIBCSzListCaseFind(nullptr, "a") == -1},
        {"Sort(null)", QLIBCSzListSort(nullptr, QLIBSZLIST_SORT_CASE) == -1},
        {"Expand(null)", QLIBCSzListExpand(nullptr) == nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.failed) << c.what;
    }
    QLIBCErrSetCode(0);
    // Only this refusal is checked for its code: ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCSzListRemove(pslEmpty, 0), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"a", "b"})) << "a refused call must change nothing";
    EXPECT_EQ(QLIBCSzListReset(nullptr), nullptr);
    QLIBCSzListFree(psl);
    QLIBCSzListFree(pslEmpty);
}

TEST(SzList, GrowthBeyondTheLargestBlockFails)
{
    PQLIBSZLIST psl = ListOf({"kept"});
    PQLIBSZLIST pslBefore = psl;
    QLIBCErrSetCode(0);
    // The holes alone would need 8 GiB.
    EXPECT_EQ(QLIBCSzListInsert(&psl, 0x7FFFFFFF, "x"), -1);
    // The failed insert leaves the handle on the old block, with its item intact.
    EXPECT_EQ(QLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_EQ(psl, pslBefore);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"kept"}));
    QLIBCSzListFree(psl);
}

TEST(SzList, ResetKeepsTheBlockAndTheMode)
{
    PQLIBSZLIST psl = ListOf({"x", "y"}, QLIBSZLIST_SORT_NOCASE);
    // Reset keeps the 512-byte block and the caseless mode, so the next pushes are still sorted
    // and 'A' lands before 'b'.
    EXPECT_EQ(QLIBCSzListReset(psl), psl);
    EXPECT_EQ(psl->nItem, 0u);
    EXPECT_EQ(psl->cbFree, 488u);
    EXPECT_EQ(psl->offLow, 512u);
    EXPECT_EQ(psl->sortMode, QLIBSZLIST_SORT_NOCASE);
    EXPECT_EQ(QLIBCSzListPush(&psl, "b"), 0);
    EXPECT_EQ(QLIBCSzListPush(&psl, "A"), 0);
    QLIBCSzListFree(psl);
}

TEST(SzList, SortOfASortedListOnlyRecordsTheMode)
{
    PQLIBSZLIST psl = ListOf({"b", "B", "a"}, QLIBSZLIST_SORT_CASE);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"B", "a", "b"}));
    // Switching from byte-wise to caseless only records the mode: B, a, b stay, although 'a' sorts
    // first without case.
    QLIBCSzListSort(psl, QLIBSZLIST_SORT_NOCASE);
    EXPECT_EQ(psl->sortMode, QLIBSZLIST_SORT_NOCASE);
    EXPECT_EQ(fixture::ListItems(psl), (Texts{"B", "a", "b"}));
    QLIBCSzListSort(psl, QLIBSZLIST_UNSORTED);
    EXPECT_EQ(psl->sortMode, QLIBSZLIST_UNSORTED);
    QLIBCSzListFree(psl);
}
