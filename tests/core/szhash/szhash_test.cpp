// The string hash: its block, the hash function and open addressing, growth
// of slots and text area, removal, clearing and key listing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qlib_err.h"
#include "qlib_szhash.h"

namespace
{

using Texts = std::vector<std::string>;

Texts Keys(PQLIBSZHASH psh)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    EXPECT_GE(QLIBCSzHashEnumKey(psh, &psl), 0);
    Texts keys;
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        keys.emplace_back(QLIBCSzListGet(psl, static_cast<int>(i)));
    }
    QLIBCSzListFree(psl);
    return keys;
}

std::string Value(PQLIBSZHASH psh, const char *szKey)
{
    const char *sz = QLIBCSzHashGetValue(psh, szKey);
    return sz ? sz : "(absent)";
}

} // namespace

TEST(SzHash, AllocGives31SlotsAndAtLeast512TextBytes)
{
    struct Case {
        int cb;
        uint32_t cbStr;
    } cases[] = {{0, 512}, {-1, 512}, {100, 512}, {2000, 2000}};
    for (const Case &c : cases) {
        PQLIBSZHASH psh = QLIBCSzHashAlloc(c.cb);
        ASSERT_NE(psh, nullptr);
        EXPECT_EQ(psh->nSlot, 31u);
        EXPECT_EQ(psh->cbStr, c.cbStr);
        EXPECT_EQ(psh->cbFree, c.cbStr);
        EXPECT_EQ(psh->nItem, 0u);
        EXPECT_EQ(psh->offNext, 20u + 8 * 31) << "the text area follows the slots";
        QLIBCSzHashFree(psh);
    }
    QLIBCSzHashFree(nullptr);
}

TEST(SzHash, HomeSlotsAndLinearProbing)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    // 'ab' and 'abcd' both hash to slot 13 of 31; 'abc' to 25, 'b' to 5.
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "abcd", "1"), 13);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "ab", "2"), 14);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "abc", "3"), 25);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "b", "4"), 5);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "", "empty key"), 0);
    EXPECT_EQ(Keys(psh), (Texts{"", "b", "abcd", "ab", "abc"})) << "keys come in slot order";

    EXPECT_STREQ(QLIBCSzHashRemoveKey(psh, "abcd"), "1");
    EXPECT_EQ(Value(psh, "ab"), "2") << "a removed slot must not end the probe";
    EXPECT_EQ(Value(psh, "abcd"), "(absent)");
    EXPECT_EQ(psh->nItem, 4u);
    // A removed home slot is not reused while the probe finds another.
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "abcd", "5"), 15);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "ab", "6"), 14) << "an existing key keeps its slot";
    EXPECT_EQ(Value(psh, "ab"), "6");
    QLIBCSzHashFree(psh);
}

TEST(SzHash, HomeSlotDependsOnTheTableSize)
{
    PQLIBSZHASH psh = QLIBCSzHashAllocator(119, 512);
    ASSERT_NE(psh, nullptr);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "abc", "x"), 22);
    QLIBCSzHashFree(psh);
}

TEST(SzHash, The25thPairRebuildsInto119Slots)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    std::map<std::string, std::string> pairs;
    for (int i = 0; i < 24; ++i) {
        std::string key = "key" + std::to_string(i), value = "value" + std::to_string(i);
        ASSERT_GE(QLIBCSzHashSetValue(&psh, key.c_str(), value.c_str()), 0);
        pairs[key] = value;
    }
    EXPECT_EQ(psh->nSlot, 31u) << "24 pairs fit in 31 slots";
    PQLIBSZHASH pshBefore = psh;
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "key24", "value24"), 0);
    pairs["key24"] = "value24";
    EXPECT_NE(psh, pshBefore);
    EXPECT_EQ(psh->nSlot, 119u);
    EXPECT_EQ(psh->nItem, 25u);
    for (const auto &[key, value] : pairs) {
        EXPECT_EQ(Value(psh, key.c_str()), value) << key;
    }
    // 119 slots hold 90 pairs; the 91st grows them to 471.
    for (int i = 25; i < 90; ++i) {
        std::string key = "key" + std::to_string(i);
        ASSERT_GE(QLIBCSzHashSetValue(&psh, key.c_str(), "v"), 0);
    }
    EXPECT_EQ(psh->nSlot, 119u);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "key90", "v"), 0);
    EXPECT_EQ(psh->nSlot, 471u);
    EXPECT_EQ(Keys(psh).size(), 91u);
    QLIBCSzHashFree(psh);
}

TEST(SzHash, TextAreaGrowsByTheAverageOfThePairs)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    std::string big(600, 'v');
    // 603 bytes needed, 512 free, no pair yet: the new area is the need,
    // plus the old area, plus the need again for each of the 31 free slots.
    ASSERT_EQ(QLIBCSzHashSetValue(&psh, "k", big.c_str()), 107 % 31);
    EXPECT_EQ(psh->cbStr, 603u + 512 + 31 * 603);
    EXPECT_EQ(psh->cbFree, psh->cbStr - 603);
    EXPECT_EQ(psh->nSlot, 31u);

    // With pairs stored, the average is the old area over the pair count.
    PQLIBSZHASH psh2 = QLIBCSzHashAllocator(31, 20);
    ASSERT_GE(QLIBCSzHashSetValue(&psh2, "a", "1234"), 0);        // 7 bytes, 13 left
    ASSERT_GE(QLIBCSzHashSetValue(&psh2, "b", "12345678901"), 0); // 14 needed
    EXPECT_EQ(psh2->cbStr, 14u + 20 + 30 * 20);
    EXPECT_EQ(Value(psh2, "a"), "1234");
    EXPECT_EQ(Value(psh2, "b"), "12345678901");
    QLIBCSzHashFree(psh);
    QLIBCSzHashFree(psh2);
}

TEST(SzHash, ReplacingAValue)
{
    PQLIBSZHASH psh = QLIBCSzHashAllocator(31, 24);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "name", "longvalue"), 0); // 15 of 24 bytes
    PQLIBSZHASH pshBefore = psh;
    uint32_t cbFreeBefore = psh->cbFree;
    // Not longer: written over the old value, in place.
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "name", "short"), 0x656D616E % 31);
    EXPECT_EQ(psh, pshBefore);
    EXPECT_EQ(psh->cbFree, cbFreeBefore);
    EXPECT_EQ(Value(psh, "name"), "short");
    // Longer than the free room: the hash moves and the handle follows.
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "name", "a value longer than the room"), 0);
    EXPECT_NE(psh, pshBefore);
    EXPECT_EQ(Value(psh, "name"), "a value longer than the room");
    EXPECT_EQ(psh->nItem, 1u);
    // Longer but with room: stored anew, the old bytes left unused.
    PQLIBSZHASH pshMoved = psh;
    uint32_t offNext = psh->offNext;
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "name", "a value longer than the room!"), 0);
    EXPECT_EQ(psh, pshMoved);
    EXPECT_EQ(psh->offNext, offNext + 30);
    QLIBCSzHashFree(psh);
}

TEST(SzHash, TextsFromTheHashItselfSurviveARebuild)
{
    PQLIBSZHASH psh = QLIBCSzHashAllocator(31, 64);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "source", std::string(40, 's').c_str()), 0);
    // The copy needs more than the free room: the hash is rebuilt while the
    // key and the value passed in point into the old block.
    const char *szValue = QLIBCSzHashGetValue(psh, "source");
    ASSERT_GE(QLIBCSzHashSetValue(&psh, szValue, szValue), 0);
    EXPECT_EQ(Value(psh, std::string(40, 's').c_str()), std::string(40, 's'));
    EXPECT_EQ(Value(psh, "source"), std::string(40, 's'));
    QLIBCSzHashFree(psh);
}

TEST(SzHash, ARemovedHomeSlotIsTakenWhenNoOtherIsFree)
{
    // Two slots: "b" and "d" hash to 0, "a" to 1.
    PQLIBSZHASH psh = QLIBCSzHashAllocator(2, 64);
    ASSERT_NE(psh, nullptr);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "b", "1"), 0);
    EXPECT_STREQ(QLIBCSzHashRemoveKey(psh, "b"), "1");
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "a", "2"), 1);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "d", "3"), 0);
    EXPECT_EQ(psh->nSlot, 2u);
    EXPECT_EQ(Value(psh, "d"), "3");
    EXPECT_EQ(Value(psh, "a"), "2");
    EXPECT_EQ(Value(psh, "b"), "(absent)") << "a lookup through a full table must end";
    // Full: the next new key grows the table to 4 x 2 - 5 = 3 slots.
    EXPECT_GE(QLIBCSzHashSetValue(&psh, "e", "4"), 0);
    EXPECT_EQ(psh->nSlot, 3u);
    EXPECT_EQ(Keys(psh).size(), 3u);
    QLIBCSzHashFree(psh);
}

TEST(SzHash, ClearEmptiesTheHashAndTheTextArea)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "ab", "1"), 0);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "abcd", "2"), 0);
    EXPECT_EQ(QLIBCSzHashClear(psh), psh);
    EXPECT_EQ(psh->nItem, 0u);
    EXPECT_EQ(psh->cbFree, 512u);
    EXPECT_EQ(Value(psh, "ab"), "(absent)");
    EXPECT_EQ(Value(psh, "abcd"), "(absent)");
    EXPECT_EQ(QLIBCSzHashEnumKey(psh, nullptr), 0);
    // Cleared slots are removed slots: 'ab' passes over its home slot 13
    // and takes the next slot without a key.
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "ab", "3"), 14);
    EXPECT_EQ(QLIBCSzHashGetValue(psh, "ab"), reinterpret_cast<const char *>(psh) + 268 + 3)
        << "the text area is used from its start again";
    QLIBCSzHashFree(psh);
}

TEST(SzHash, EnumKey)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    EXPECT_EQ(QLIBCSzHashEnumKey(psh, &psl), 0);
    EXPECT_EQ(psl->nItem, 0u);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "x", "1"), 0);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "y", "2"), 0);
    EXPECT_EQ(QLIBCSzHashEnumKey(psh, nullptr), 2) << "without a list it only counts";
    ASSERT_GE(QLIBCSzListPush(&psl, "already there"), 0);
    EXPECT_EQ(QLIBCSzHashEnumKey(psh, &psl), 2);
    EXPECT_EQ(psl->nItem, 3u);
    QLIBCSzListFree(psl);
    EXPECT_EQ(QLIBCSzHashEnumKey(nullptr, nullptr), -1);
    QLIBCSzHashFree(psh);
}

TEST(SzHash, AbsentKeysAndNullArgumentsSetNoCode)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    PQLIBSZHASH pshNull = nullptr;
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzHashGetValue(psh, "missing"), nullptr);
    EXPECT_EQ(QLIBCSzHashRemoveKey(psh, "missing"), nullptr);
    EXPECT_EQ(QLIBCSzHashGetValue(nullptr, "k"), nullptr);
    EXPECT_EQ(QLIBCSzHashGetValue(psh, nullptr), nullptr);
    EXPECT_EQ(QLIBCSzHashSetValue(nullptr, "k", "v"), -1);
    EXPECT_EQ(QLIBCSzHashSetValue(&pshNull, "k", "v"), -1);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, nullptr, "v"), -1);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "k", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0);
    EXPECT_EQ(psh->nItem, 0u);
    QLIBCSzHashFree(psh);
}

TEST(SzHash, AllocatorRefusals)
{
    struct Case {
        int nSlot;
        int cbStr;
        int code;
    } cases[] = {
        {0, 512, ERR_BAD_PARAMETER},
        {1, 512, ERR_BAD_PARAMETER},
        {31, -1, ERR_BAD_PARAMETER},
        {0x7FFFFFFF, 512, ERR_OUT_OF_MEMORY},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCSzHashAllocator(c.nSlot, c.cbStr), nullptr) << c.nSlot << " " << c.cbStr;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.nSlot << " " << c.cbStr;
    }
}

TEST(SzHash, AFailedRebuildLeavesTheHashAsItWas)
{
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    PQLIBSZHASH pshBefore = psh;
    // With no pair stored the new text area would be 32 times the value:
    // more than any block of the hash may be.
    std::string huge(0x4400000, 'h');
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCSzHashSetValue(&psh, "big", huge.c_str()), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_EQ(psh, pshBefore);
    EXPECT_EQ(psh->cbStr, 512u);
    EXPECT_EQ(psh->nItem, 0u);
    EXPECT_GE(QLIBCSzHashSetValue(&psh, "small", "fits"), 0);
    QLIBCSzHashFree(psh);
}
