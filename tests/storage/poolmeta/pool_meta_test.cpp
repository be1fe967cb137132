// Pool meta stores laid out byte by byte: look-ups, listing and deletion
// over live and free slots, stores that do not open, and a model test of
// random changes checked against a map and against the bytes of the store.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "fixture_spaceblock.h"
#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qorv_poolmeta.h"

namespace
{

const char *const kVg = "/dev/vg1";

using Records = std::vector<std::pair<std::string, std::string>>;

// Owns a string hash; Items enumerates its keys into a list and copies each key and value into a
// std::map for comparison.
struct Hash {
    PQLIBSZHASH p = QLIBCSzHashAlloc(512);
    ~Hash() { QLIBCSzHashFree(p); }
    std::map<std::string, std::string> Items()
    {
        std::map<std::string, std::string> items;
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

// An open store that closes itself.
struct Store {
    SPACE_POOL_META meta = {};
    SPACE_POOL_META_OPS ops = {};
    int ret;
    explicit Store(int flags) : ret(QORVSpacePoolMetaOpen(kVg, flags, &meta, &ops)) {}
    ~Store() { QORVSpacePoolMetaClose(&meta); }
};

fixture::PoolMeta Meta(const std::vector<fixture::PoolMetaSlot> &slots)
{
    fixture::PoolMeta meta;
    meta.slots = slots;
    return meta;
}

// The buffer is pre-filled with szBefore so the caller can see whether the look-up wrote to it; a
// look-up by key yields the value and by value the key, and the call must return 0 either way.
std::string Get(const char *szKey, const char *szValue, const char *szBefore = "stale text")
{
    char szBuf[64];
    snprintf(szBuf, sizeof(szBuf), "%s", szBefore);
    SPACE_POOL_META_PAIR pair = {szKey, szValue};
    EXPECT_EQ(QORVSpacePoolMetaGet(kVg, &pair, szBuf, sizeof(szBuf)), 0);
    return szBuf;
}

} // namespace

TEST(PoolMeta, EmptyStoreFindsNothing)
{
    fixture::WritePoolMeta(kVg, Meta({}));
    EXPECT_EQ(Get("iscsi_0", nullptr), "") << "a miss empties the buffer";
    // With neither key nor value there is nothing to look up, and the buffer keeps its old text.
    EXPECT_EQ(Get(nullptr, nullptr, "untouched"), "untouched") << "nothing asked";
    Hash hash;
    ASSERT_EQ(QORVSpacePoolMetaEnum(kVg, &hash.p), 0);
    EXPECT_TRUE(hash.Items().empty());
    EXPECT_EQ(QORVSpacePoolMetaDelete(kVg, "volume_1"), 0) << "a missing key is no failure";
}

TEST(PoolMeta, LookUpsSkipFreeSlots)
{
    // Free slots carry the key "@deleted"; the first still holds a value, which must not be found.
    fixture::WritePoolMeta(kVg, Meta({{"@deleted", "iqn.old"},
                                      {"iscsi_0", "iqn.2000-01.com.qorv:box.target-1"},
                                      {"@deleted", ""},
                                      {"volume_1", "office files"}}));
    EXPECT_EQ(Get("iscsi_0", nullptr), "iqn.2000-01.com.qorv:box.target-1");
    EXPECT_EQ(Get(nullptr, "office files"), "volume_1");
    EXPECT_EQ(Get(nullptr, "iqn.old"), "") << "a free slot's value is no record";
    EXPECT_EQ(Get("@deleted", nullptr), "");
    Hash hash;
    ASSERT_EQ(QORVSpacePoolMetaEnum(kVg, &hash.p), 0);
    EXPECT_EQ(hash.Items(), (std::map<std::string, std::string>{{"iscsi_0", "iqn.2000-01.com.qorv:box.target-1"},
                                                                {"volume_1", "office files"}}));

    // A value longer than the buffer is cut to it.
    char szSmall[8] = "";
    SPACE_POOL_META_PAIR pair = {"volume_1", nullptr};
    ASSERT_EQ(QORVSpacePoolMetaGet(kVg, &pair, szSmall, sizeof(szSmall)), 0);
    EXPECT_STREQ(szSmall, "office ");
}

TEST(PoolMeta, DeleteFreesTheSlotAndAddReusesTheFirstFreeOne)
{
    fixture::WritePoolMeta(kVg, Meta({{"@deleted", ""}, {"volume_1", "docs"}}));
    ASSERT_EQ(QORVSpacePoolMetaDelete(kVg, "volume_1"), 0);
    uint32_t count = 99;
    EXPECT_TRUE(fixture::PoolMetaRecords(kVg, &count).empty());
    EXPECT_EQ(count, 0u);
    std::string bytes = fixture::ReadFile(std::string(kVg) + "/qorv_vg_reserved_area");
    // The file is 72 bytes followed by two 2048-byte slots, and the deleted slot 2 begins at 72 +
    // 2048 with "@deleted" and its terminator.
    ASSERT_EQ(bytes.size(), 72u + 2 * 2048);
    EXPECT_EQ(bytes.substr(72 + 2048, 9), std::string("@deleted\0", 9));

    Store store(O_RDWR);
    ASSERT_EQ(store.ret, 0);
    // The new record goes into the first free slot, slot 1, so the file keeps its size.
    ASSERT_EQ(store.ops.pfnAdd(&store.meta, "iscsi_4", "iqn.new"), 0);
    EXPECT_EQ(fixture::ReadFile(std::string(kVg) + "/qorv_vg_reserved_area").size(), bytes.size())
        << "the store did not grow";
    EXPECT_EQ(fixture::PoolMetaRecords(kVg, &count), (Records{{"iscsi_4", "iqn.new"}}));
    EXPECT_EQ(count, 1u);
}

TEST(PoolMeta, AddRefusesAKeyThatLiesBehindAFreeSlot)
{
    // volume_1 lies before the free slot and iscsi_0 after it, so the duplicate check must go on
    // past the free slot.
    fixture::WritePoolMeta(kVg, Meta({{"volume_1", "a"}, {"@deleted", ""}, {"iscsi_0", "iqn.x"}}));
    std::string before = fixture::ReadFile(std::string(kVg) + "/qorv_vg_reserved_area");
    Store store(O_RDWR);
    ASSERT_EQ(store.ret, 0);
    for (const char *key : {"volume_1", "iscsi_0"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.ops.pfnAdd(&store.meta, key, "again"), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_ENTRY_EXISTS);
    }
    // A 1024-character key or value is refused by add and set, and the store's bytes stay
    // unchanged; a 1023-character value is taken.
    std::string tooLong(1024, 'k');
    EXPECT_EQ(store.ops.pfnAdd(&store.meta, tooLong.c_str(), "v"), -1);
    EXPECT_EQ(store.ops.pfnAdd(&store.meta, "volume_9", tooLong.c_str()), -1);
    EXPECT_EQ(store.ops.pfnSetValue(&store.meta, "volume_1", tooLong.c_str()), -1);
    EXPECT_EQ(fixture::ReadFile(std::string(kVg) + "/qorv_vg_reserved_area"), before);
    std::string longest(1023, 'v');
    EXPECT_EQ(store.ops.pfnAdd(&store.meta, "volume_9", longest.c_str()), 0);
    // volume_9 fills the free middle slot, so the records read in slot order.
    EXPECT_EQ(fixture::PoolMetaRecords(kVg), (Records{{"volume_1", "a"}, {"volume_9", longest}, {"iscsi_0", "iqn.x"}}));
}

TEST(PoolMeta, StoresThatDoNotOpen)
{
    struct Case {
        const char *name;
        fixture::PoolMeta meta;
    };
    fixture::PoolMeta version2 = Meta({{"volume_1", "a"}});
    version2.version = 2;
    fixture::PoolMeta magic = Meta({{"volume_1", "a"}});
    magic.magic = "QUORVANE_SUPER_BLOCK";
    // A version 2 store and one with another magic both fail to open, leaving nFd at -1, and a
    // look-up on them fails too.
    for (const Case &c : {Case{"version 2", version2}, Case{"other magic", magic}}) {
        SCOPED_TRACE(c.name);
        fixture::WritePoolMeta(kVg, c.meta);
        Store store(O_RDONLY);
        EXPECT_EQ(store.ret, -1);
        EXPECT_EQ(store.meta.nFd, -1);
        char szBuf[16] = "";
        SPACE_POOL_META_PAIR pair = {"volume_1", nullptr};
        EXPECT_EQ(QORVSpacePoolMetaGet(kVg, &pair, szBuf, sizeof(szBuf)), -1);
    }
    bool logged = false;
    for (const std::string &line : fixture::SyslogLines()) {
        logged = logged || line.find("failed to init pool meta operators, version: 2") != std::string::npos;
    }
    EXPECT_TRUE(logged);

    // A header whose count runs past the slots fails the walk.
    fixture::PoolMeta shortStore = Meta({{"volume_1", "a"}});
    // The header counts 3 records but only one slot exists: a key found in the first slot still
    // reads, while a missing key walks past the end and fails.
    shortStore.count = 3;
    fixture::WritePoolMeta(kVg, shortStore);
    EXPECT_EQ(Get("volume_1", nullptr), "a");
    char szBuf[16] = "";
    SPACE_POOL_META_PAIR pair = {"volume_7", nullptr};
    EXPECT_EQ(QORVSpacePoolMetaGet(kVg, &pair, szBuf, sizeof(szBuf)), -1);

    SPACE_POOL_META_PAIR none = {"volume_1", nullptr};
    EXPECT_EQ(QORVSpacePoolMetaGet("/dev/vg9", &none, szBuf, sizeof(szBuf)), -1) << "no store";
    // A zero-size buffer is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVSpacePoolMetaGet(kVg, &none, szBuf, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// Random adds, look-ups, sets and deletes, each checked against a map and
// the store's bytes checked against it after every change: free slots are
// reused, a key never gets two records and the count follows.
TEST(PoolMeta, RandomChangesMatchAMap)
{
    fixture::WritePoolMeta(kVg, Meta({}));
    std::map<std::string, std::string> model;
    // A fixed seed keeps the sequence of steps the same on every run.
    std::mt19937 rng(21);
    size_t maxSlots = 0;
    for (int step = 0; step < 400; ++step) {
        // Two prefixes times 12 numbers give 24 possible keys.
        std::string key = (rng() % 2 ? "volume_" : "iscsi_") + std::to_string(rng() % 12);
        std::string value = "v" + std::to_string(rng() % 1000);
        int op = static_cast<int>(rng() % 4);
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " " + key);
        Store store(O_RDWR);
        ASSERT_EQ(store.ret, 0);
        char szBuf[64] = "";
        bool known = model.count(key) != 0;
        switch (op) {
        case 0:
            // Add fails on a key already present; emplace leaves an existing model entry
            // unchanged, so the model stays in step either way.
            ASSERT_EQ(store.ops.pfnAdd(&store.meta, key.c_str(), value.c_str()), known ? -1 : 0);
            model.emplace(key, value);
            break;
        case 1:
            // Get, set and delete return 1 for a key that exists and 0 for a missing one.
            ASSERT_EQ(store.ops.pfnGetValue(&store.meta, key.c_str(), szBuf, sizeof(szBuf)), known ? 1 : 0);
            if (known) {
                EXPECT_EQ(szBuf, model[key]);
            }
            break;
        case 2:
            ASSERT_EQ(store.ops.pfnSetValue(&store.meta, key.c_str(), value.c_str()), known ? 1 : 0);
            if (known) {
                model[key] = value;
            }
            break;
        default:
            ASSERT_EQ(store.ops.pfnDelete(&store.meta, key.c_str()), known ? 1 : 0);
            model.erase(key);
            break;
        }
        uint32_t count = 0;
        Records records = fixture::PoolMetaRecords(kVg, &count);
        ASSERT_EQ(count, model.size());
        std::map<std::string, std::string> stored(records.begin(), records.end());
        ASSERT_EQ(stored.size(), records.size()) << "a key stored twice";
        ASSERT_EQ(stored, model);
        // The slot count follows from the file size less the 72 bytes, divided by 2048.
        size_t slots = (fixture::ReadFile(std::string(kVg) + "/qorv_vg_reserved_area").size() - 72) / 2048;
        maxSlots = std::max(maxSlots, slots);
    }
    // 24 keys at most are live at once: free slots were reused.
    EXPECT_LE(maxSlots, 24u);
    Hash hash;
    ASSERT_EQ(QORVSpacePoolMetaEnum(kVg, &hash.p), 0);
    EXPECT_EQ(hash.Items(), model);
}
