// Look-ups in the layer file: the space under a device, a layer's device by
// reference or space device, the layer mask and hash of a space, the layer
// fields the enumeration fills, and the helpers over one layer hash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_vspace.h"

namespace
{

using Items = std::map<std::string, std::string>;

// Copies every key of the hash and its value into a std::map, so a test can compare a hash's whole
// contents in one expectation whatever order the enumeration gives.
Items Read(PQLIBSZHASH psh)
{
    Items items;
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    QLIBCSzHashEnumKey(psh, &psl);
    for (uint32_t i = 0; i < psl->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(psl, static_cast<int>(i));
        items[szKey] = QLIBCSzHashGetValue(psh, szKey);
    }
    // The list can be freed here because each key and value was already copied into the map's own
    // std::string objects.
    QLIBCSzListFree(psl);
    return items;
}

// A volume on a disk partition: its UUID is its path, so no tool is asked.
SPACE_INFO DiskVolume(const char *szPath, const char *szReference)
{
    // Value-initialised, so every field the helper does not set, such as szTopDevice and
    // szSnapOrigin, starts as an empty string.
    SPACE_INFO space{};
    // snprintf with "%s" cuts a long path to the field's size and always ends it with a NUL.
    snprintf(space.szPath, sizeof(space.szPath), "%s", szPath);
    snprintf(space.szDevice, sizeof(space.szDevice), "%s", szPath);
    snprintf(space.szReference, sizeof(space.szReference), "%s", szReference);
    space.nType = SPACE_TYPE_VOLUME;
    space.nKind = SPACE_KIND_DISK;
    return space;
}

// Four lines, each a key, '=', then a quoted comma list of NAME:device pairs. /dev/sdc1 has two
// layers (FCACHE and SNAPSHOT_ORG), /dev/sdd1 one, and uuid-ha an HA layer under a key that is not
// its SPACE device. The last line names no SPACE at all and backs the "names no space" cases.
const char *const kLayers =
    "/dev/sdc1=\"SPACE:/dev/sdc1,FCACHE:/dev/mapper/cachedev_0,SNAPSHOT_ORG:/dev/mapper/vol3-origin,"
    "REFERENCE:/volume3\"\n"
    "/dev/sdd1=\"SPACE:/dev/sdd1,FCACHE:/dev/mapper/cachedev_1,REFERENCE:/volume4\"\n"
    "uuid-ha=\"SPACE:/dev/md5,HA:/dev/drbd5,REFERENCE:/volume5\"\n"
    "no-space=\"FCACHE:/dev/mapper/cachedev_7,REFERENCE:/volume7\"\n";

class LayerLookup : public ::testing::Test
{
  protected:
    // The ASSERT stops the test before the write unless the fixture runs in its sandbox, and every
    // test starts from a fresh copy of kLayers.
    void SetUp() override
    {
        ASSERT_TRUE(fixture::InSandbox());
        fixture::WriteFile(VSPACE_LAYER_FILE, kLayers);
    }
};

// Runs the space look-up and turns any nonzero return into "-1", so a case's success and failure
// are both checked with one string comparison.
std::string SpacePath(const char *szDev, int *pnErr = nullptr)
{
    char szBuf[128] = "untouched";
    // The error code is cleared first so that *pnErr shows only what this call set and not a code
    // left by an earlier call.
    QLIBCErrSetCode(0);
    int ret = QORVVirtualSpaceLayerSpacepathGet(szDev, szBuf, sizeof(szBuf));
    if (pnErr) {
        *pnErr = QLIBCErrGet();
    }
    return ret == 0 ? szBuf : "-1";
}

// Same wrapper for the layer look-up. Either key member may be null, which lets the cases look up
// by reference, by space device, by both, or by neither.
std::string LayerPath(int nId, const char *szReference, const char *szSpacePath, int *pnErr = nullptr)
{
    char szBuf[128] = "untouched";
    VSPACE_PATH_KEY key = {szReference, szSpacePath};
    QLIBCErrSetCode(0);
    int ret = QORVVirtualSpaceLayerPathGet(nId, &key, szBuf, sizeof(szBuf));
    if (pnErr) {
        *pnErr = QLIBCErrGet();
    }
    return ret == 0 ? szBuf : "-1";
}

} // namespace

// A layer device, a reference, or the space device itself all lead to the line's SPACE value.
// "/dev/mapper/cachedev" is a prefix of cachedev_0 but finds nothing, so a device must match a
// whole value.
TEST_F(LayerLookup, SpaceUnderADevice)
{
    struct Case {
        const char *szDev;
        std::string space;
        int err;
    } cases[] = {
        {"/dev/mapper/cachedev_0", "/dev/sdc1", 0},
        {"/dev/mapper/vol3-origin", "/dev/sdc1", 0},
        {"/volume4", "/dev/sdd1", 0},
        {"/dev/sdd1", "/dev/sdd1", 0},
        {"/dev/drbd5", "/dev/md5", 0},
        {"/dev/mapper/cachedev_7", "-1", ERR_NO_DEVICE}, // its line names no space
        {"/dev/mapper/cachedev", "-1", ERR_NO_DEVICE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szDev);
        int err = 0;
        EXPECT_EQ(c.space, SpacePath(c.szDev, &err));
        // The error is checked only where a failure is expected, since the success cases make no
        // claim about it.
        if (c.err) {
            EXPECT_EQ(c.err, err);
        }
    }
    // Five bytes cannot hold "/dev/sdc1" and its NUL (ten bytes), so the call must fail with
    // ERR_BUFFER_SIZE instead of cutting the result short.
    char szSmall[5];
    QLIBCErrSetCode(0);
    EXPECT_EQ(-1, QORVVirtualSpaceLayerSpacepathGet("/volume3", szSmall, sizeof(szSmall)));
    EXPECT_EQ(ERR_BUFFER_SIZE, QLIBCErrGet());
    int err = 0;
    EXPECT_EQ("-1", SpacePath(nullptr, &err));
    EXPECT_EQ(ERR_BAD_PARAMETER, err);
}

// "the reference wins" gives /volume4 and /dev/sdc1 together and gets sdd1's cache, so the
// reference is looked up before the space device. A line without the layer gives ERR_NOT_FOUND, no
// matching line gives ERR_NO_DEVICE, and an empty space device does not match the line that has no
// SPACE. Id 3 is none of the single ids 1, 2 and 4 that the table lists.
TEST_F(LayerLookup, LayerDeviceByReferenceOrSpaceDevice)
{
    struct Case {
        const char *szName;
        int nId;
        const char *szReference;
        const char *szSpacePath;
        std::string device;
        int err;
    } cases[] = {
        {"cache by reference", VSPACE_ID_FCACHE, "/volume3", nullptr, "/dev/mapper/cachedev_0", 0},
        {"origin by reference", VSPACE_ID_SNAPSHOT_ORG, "/volume3", nullptr, "/dev/mapper/vol3-origin", 0},
        {"cache by space device", VSPACE_ID_FCACHE, nullptr, "/dev/sdd1", "/dev/mapper/cachedev_1", 0},
        {"the reference wins", VSPACE_ID_FCACHE, "/volume4", "/dev/sdc1", "/dev/mapper/cachedev_1", 0},
        {"HA by reference", VSPACE_ID_HA, "/volume5", nullptr, "/dev/drbd5", 0},
        {"a layer the space lacks", VSPACE_ID_HA, "/volume3", nullptr, "-1", ERR_NOT_FOUND},
        {"a space of no line", VSPACE_ID_FCACHE, "/volume9", nullptr, "-1", ERR_NO_DEVICE},
        {"a line without SPACE is no space device", VSPACE_ID_FCACHE, nullptr, "", "-1", ERR_NO_DEVICE},
        {"an id of no layer", 3, "/volume3", nullptr, "-1", ERR_BAD_PARAMETER},
        {"a key of neither", VSPACE_ID_FCACHE, nullptr, nullptr, "-1", ERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        int err = 0;
        EXPECT_EQ(c.device, LayerPath(c.nId, c.szReference, c.szSpacePath, &err));
        if (c.err) {
            EXPECT_EQ(c.err, err);
        }
    }
    // Only the case with id 3 is expected to write this line to the log.
    EXPECT_TRUE(fixture::SyslogHas("Unknown vspace type: 3"));
}

// With the file gone, both look-ups fail and report the same code, instead of returning an empty
// result.
TEST_F(LayerLookup, WithoutLayerFileBothLookUpsFail)
{
    unlink(VSPACE_LAYER_FILE);
    int err = 0;
    EXPECT_EQ("-1", SpacePath("/dev/mapper/cachedev_0", &err));
    EXPECT_EQ(0x8100, err);
    EXPECT_EQ("-1", LayerPath(VSPACE_ID_FCACHE, "/volume3", nullptr, &err));
    EXPECT_EQ(0x8100, err);
}

// The first line's "FCACHE" has no ':', so the line does not parse. The space look-up passes over
// it and still finds sdd1. The layer look-up stops there with ERR_EXEC, even though a later line
// holds /volume4. The log shows the value without its key and quotes.
TEST_F(LayerLookup, ALineThatFailsToParseIsSkippedOrEndsTheSearch)
{
    fixture::WriteFile(VSPACE_LAYER_FILE, "bad=\"SPACE:/dev/sdb1,FCACHE,REFERENCE:/volume2\"\n" + std::string(kLayers));
    EXPECT_EQ("/dev/sdd1", SpacePath("/dev/mapper/cachedev_1"));
    int err = 0;
    EXPECT_EQ("-1", LayerPath(VSPACE_ID_FCACHE, "/volume4", nullptr, &err));
    EXPECT_EQ(ERR_EXEC, err);
    EXPECT_TRUE(fixture::SyslogHas("failed to parse config entry: [SPACE:/dev/sdb1,FCACHE,REFERENCE:/volume2]"));
}

// The whole-file readers take a line's value from after the '=' and its
// quote; the closing quote and the line feed go only where they are there.
TEST_F(LayerLookup, LineEndsAreCutOnlyWhereTheyAre)
{
    // The value starts after "=\"". The closing quote and the line feed are removed only when
    // present, so a last line without them keeps its final character. Lines too short to hold both
    // quotes are skipped without ending the search. Asking for "/volume1\"" fails, which shows the
    // quote is not left on the stored reference.
    struct Case {
        const char *szName;
        std::string file;
        const char *szDev;
        std::string space;
    } cases[] = {
        {"a last line without line feed keeps its last character",
         "u=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1\"", "/volume1", "/dev/md2"},
        {"nor line feed nor quote", "u=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_0,REFERENCE:/volume1", "/volume1",
         "/dev/md2"},
        {"no quotes at all", "u=SPACE:/dev/md2,REFERENCE:/volume1\n", "/volume1", "/dev/md2"},
        {"lines shorter than the quotes are passed over",
         "a=\nb=\"\nc=\"\"\nd\n=\nu=\"SPACE:/dev/md3,REFERENCE:/volume3\"\n", "/volume3", "/dev/md3"},
        {"the value ends before the line's last character", "u=\"SPACE:/dev/md2,REFERENCE:/volume1\"\n", "/volume1\"",
         "-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        fixture::WriteFile(VSPACE_LAYER_FILE, c.file);
        EXPECT_EQ(c.space, SpacePath(c.szDev));
    }
    // A last line with no line feed still gives the whole "cachedev_12" through the layer look-up,
    // not a device cut one character short.
    fixture::WriteFile(VSPACE_LAYER_FILE, "u=\"SPACE:/dev/md2,FCACHE:/dev/mapper/cachedev_12,REFERENCE:/volume1\"");
    EXPECT_EQ("/dev/mapper/cachedev_12", LayerPath(VSPACE_ID_FCACHE, "/volume1", nullptr));
}

// Every case passes the reference /volume3, yet sdd1 and md5 get the layers of their own lines,
// and sde1, which has no line, gets none. So the fields follow the line whose SPACE is the space's
// path. For sdc1 the top is the snapshot origin, not the cache, because SNAPSHOT_ORG comes after
// FCACHE in the table's stack order.
TEST_F(LayerLookup, LayerFieldsOfASpace)
{
    struct Case {
        const char *szPath;
        const char *szTop;
        const char *szOrigin;
    } cases[] = {
        {"/dev/sdc1", "/dev/mapper/vol3-origin", "/dev/mapper/vol3-origin"},
        {"/dev/sdd1", "/dev/mapper/cachedev_1", ""},
        {"/dev/md5", "/dev/drbd5", ""},
        {"/dev/sde1", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szPath);
        SPACE_INFO space = DiskVolume(c.szPath, "/volume3");
        // The "stale" values show that the check overwrites both fields and clears them to "" when
        // a space has no such layer.
        strcpy(space.szTopDevice, "stale");
        strcpy(space.szSnapOrigin, "stale");
        EXPECT_EQ(0, QORVVirtualSpaceInfoCheck(&space));
        EXPECT_STREQ(c.szTop, space.szTopDevice);
        EXPECT_STREQ(c.szOrigin, space.szSnapOrigin);
    }
    // A null space is accepted and returns 0.
    EXPECT_EQ(0, QORVVirtualSpaceInfoCheck(nullptr));

    // A missing layer file is not an error here, unlike in the look-ups. The check still succeeds
    // and clears both fields.
    unlink(VSPACE_LAYER_FILE);
    SPACE_INFO space = DiskVolume("/dev/sdc1", "/volume3");
    strcpy(space.szTopDevice, "stale");
    EXPECT_EQ(0, QORVVirtualSpaceInfoCheck(&space));
    EXPECT_STREQ("", space.szTopDevice);
    EXPECT_STREQ("", space.szSnapOrigin);
}

// The hash holds every NAME:device pair of the space's line. A space with no line (sde1) still
// gets SPACE and REFERENCE, taken from its SPACE_INFO. The mask ORs the ids of the layers present,
// so sdc1 gives 1|2 = 3 and sde1 gives 0. For a disk volume the UUID handed back is its path.
TEST_F(LayerLookup, HashAndMaskOfASpace)
{
    struct Case {
        const char *szPath;
        const char *szReference;
        Items hash;
        int mask;
    } cases[] = {
        {"/dev/sdc1",
         "/volume3",
         {{"SPACE", "/dev/sdc1"},
          {"FCACHE", "/dev/mapper/cachedev_0"},
          {"SNAPSHOT_ORG", "/dev/mapper/vol3-origin"},
          {"REFERENCE", "/volume3"}},
         VSPACE_ID_FCACHE | VSPACE_ID_SNAPSHOT_ORG},
        {"/dev/sdd1",
         "/volume4",
         {{"SPACE", "/dev/sdd1"}, {"FCACHE", "/dev/mapper/cachedev_1"}, {"REFERENCE", "/volume4"}},
         VSPACE_ID_FCACHE},
        {"/dev/sde1", "/volume6", {{"SPACE", "/dev/sde1"}, {"REFERENCE", "/volume6"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szPath);
        SPACE_INFO space = DiskVolume(c.szPath, c.szReference);
        char *szUuid = nullptr;
        PQLIBSZHASH psh = nullptr;
        ASSERT_EQ(0, QORVVirtualSpaceCommonInputGet(&space, &szUuid, &psh));
        EXPECT_STREQ(c.szPath, szUuid);
        EXPECT_EQ(c.hash, Read(psh));
        // A hash handed in again is emptied first.
        QLIBCSzHashSetValue(&psh, "STALE", "x");
        ASSERT_EQ(0, QORVVirtualSpaceCommonInputGet(&space, nullptr, &psh));
        EXPECT_EQ(c.hash, Read(psh));
        // The UUID from the first call and the hash refilled by the second are released together.
        QORVVirtualSpaceCommonInputFree(szUuid, psh);
        // -1 is set first so the expectation proves the mask was written, including the 0 for
        // sde1.
        int nMask = -1;
        EXPECT_EQ(0, QORVVirtualSpaceLayerNumGet(&space, &nMask));
        EXPECT_EQ(c.mask, nMask);
    }
    // Without the file, the hash still succeeds with just the two fields from the SPACE_INFO.
    unlink(VSPACE_LAYER_FILE);
    SPACE_INFO space = DiskVolume("/dev/sdc1", "/volume3");
    PQLIBSZHASH psh = nullptr;
    ASSERT_EQ(0, QORVVirtualSpaceCommonInputGet(&space, nullptr, &psh));
    EXPECT_EQ((Items{{"SPACE", "/dev/sdc1"}, {"REFERENCE", "/volume3"}}), Read(psh));
    QORVVirtualSpaceCommonInputFree(nullptr, psh);

    // A space without UUID (an array space whose array list is empty).
    SPACE_INFO noUuid = DiskVolume("/dev/md9", "/volume9");
    // An array space of the simple kind is one whose UUID cannot be found here. The hash call and
    // the mask call both fail, and so does a null space.
    noUuid.nKind = SPACE_KIND_SIMPLE;
    int nMask = 0;
    EXPECT_EQ(-1, QORVVirtualSpaceCommonInputGet(&noUuid, nullptr, nullptr));
    EXPECT_EQ(-1, QORVVirtualSpaceLayerNumGet(&noUuid, &nMask));
    EXPECT_EQ(-1, QORVVirtualSpaceLayerNumGet(nullptr, &nMask));
}

// The top is the present layer latest in stack order FCACHE, HA, SNAPSHOT_ORG. With all three it
// is /dev/s, and with cache and HA it is /dev/h. SPACE and REFERENCE keys are never taken as
// layers, so "no layer" has no top.
TEST(LayerHash, TopAndNamedLayers)
{
    struct Case {
        const char *szName;
        Items hash;
        std::string top;    // "-1" for none
        std::string origin; // "-1" for none
    } cases[] = {
        {"all three", {{"FCACHE", "/dev/c"}, {"HA", "/dev/h"}, {"SNAPSHOT_ORG", "/dev/s"}}, "/dev/s", "/dev/s"},
        {"cache and HA", {{"SPACE", "/dev/md2"}, {"FCACHE", "/dev/c"}, {"HA", "/dev/h"}}, "/dev/h", "-1"},
        {"cache only", {{"FCACHE", "/dev/c"}, {"REFERENCE", "/volume1"}}, "/dev/c", "-1"},
        {"no layer", {{"SPACE", "/dev/md2"}, {"REFERENCE", "/volume1"}}, "-1", "-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.szName);
        PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
        for (const auto &[key, value] : c.hash) {
            QLIBCSzHashSetValue(&psh, key.c_str(), value.c_str());
        }
        char szBuf[128];
        // szBuf is read only when the call returned 0, so its unset contents never reach a
        // comparison.
        EXPECT_EQ(c.top, VSpaceOpTopPathGet(psh, szBuf, sizeof(szBuf)) == 0 ? szBuf : "-1");
        EXPECT_EQ(c.origin,
                  VSpaceOpLayerPathGet(psh, VSPACE_ID_SNAPSHOT_ORG, szBuf, sizeof(szBuf)) == 0 ? szBuf : "-1");
        SPACE_INFO space{};
        strcpy(space.szTopDevice, "kept");
        strcpy(space.szSnapOrigin, "kept");
        // Unlike the info check, filling from a hash leaves a field as it was ("kept") when the
        // hash has no such layer, and still returns 0.
        EXPECT_EQ(0, VSpaceOpPathsFill(psh, &space));
        EXPECT_EQ(c.top == "-1" ? "kept" : c.top, space.szTopDevice);
        EXPECT_EQ(c.origin == "-1" ? "kept" : c.origin, space.szSnapOrigin);
        QLIBCSzHashFree(psh);
    }
    EXPECT_STREQ("FCACHE", VSpaceOpNameGet(VSPACE_ID_FCACHE));
    EXPECT_STREQ("HA", VSpaceOpNameGet(VSPACE_ID_HA));
    EXPECT_STREQ("SNAPSHOT_ORG", VSpaceOpNameGet(VSPACE_ID_SNAPSHOT_ORG));
    // 0 and VSPACE_ID_ALL are not single layer ids, so they have no name and give null.
    EXPECT_EQ(nullptr, VSpaceOpNameGet(0));
    EXPECT_EQ(nullptr, VSpaceOpNameGet(VSPACE_ID_ALL));
}

TEST(LayerTable, StackOrderIdsAndNames)
{
    std::vector<std::pair<int, std::string>> rows;
    // The table ends at a row with nId 0. The loop stops there without counting that row.
    for (const VSPACE_IMPL *p = gVSpaceImplTable; p->nId != 0; ++p) {
        rows.emplace_back(p->nId, p->szName);
    }
    // Rows run in stack order, which is not id order: HA (4) sits between FCACHE (1) and
    // SNAPSHOT_ORG (2). This is the order that decides the top layer in the tests above.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "FCACHE"}, {4, "HA"}, {2, "SNAPSHOT_ORG"}}), rows);
}
