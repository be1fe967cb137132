// LVM queries against the stand-ins of the LVM tools: the groups of vgs
// with their physical and logical volumes, the physical volumes of pvs,
// the logical volume on a physical volume, a volume's UUID and pvscan;
// and the readers of the lines those tools print.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "../../../lib/storage/lvm/qorv_lvm_int.h"
#include "fixture.h"
#include "fixture_lvm.h"
#include "qlib_err.h"
#include "qorv_lvm.h"

namespace
{

using Calls = std::vector<std::vector<std::string>>;

fixture::Appliance RaidAppliance(bool blRaid = true)
{
    fixture::Appliance appliance = fixture::StorageAppliance();
    // With supportraid "no", the LVM queries run no tool (see the third case of ListingsByLayout).
    appliance.defaultsInfo["supportraid"] = blRaid ? "yes" : "no";
    return appliance;
}

// A plain copy of one LVM_LV_INFO node, so whole lists can be compared in one EXPECT_EQ.
struct LvSeen {
    std::string name, path, uuid;
    uint64_t size;
    bool operator==(const LvSeen &o) const
    {
        return name == o.name && path == o.path && uuid == o.uuid && size == o.size;
    }
};

// Follows pNext from the head to null and keeps the order; a null list gives an empty vector.
std::vector<LvSeen> Lvs(const LVM_LV_INFO *pList)
{
    std::vector<LvSeen> lvs;
    for (; pList; pList = pList->pNext) {
        lvs.push_back({pList->szName, pList->szPath, pList->szUuid, pList->ullSize});
    }
    return lvs;
}

class LvmQuery : public ::testing::Test
{
  protected:
    // Every test starts from a RAID appliance; ListingsByLayout lays out its own appliance for
    // each case.
    void SetUp() override { fixture::LayOut(RaidAppliance()); }
};

} // namespace

TEST_F(LvmQuery, GroupsComeBackInTheReverseOrderOfVgsWithTheirVolumes)
{
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md2");
    vg1.sizeBytes = 3998614552576ULL;
    vg1.freeBytes = 1048576;
    vg1.lvs.push_back({"iscsi_2", "LvUuid-iscsi-2", 2147483648ULL, "", ""});
    fixture::LvmVg vg2;
    vg2.name = "vg2";
    vg2.uuid = "VgUuid-2";
    vg2.pvs = {"/dev/md3", "/dev/md4"}; // a group without logical volumes
    // The first list holds the groups and the second holds physical volumes in no group; /dev/md5
    // belongs to none.
    fixture::LayOutLvm({{vg1, vg2}, {"/dev/md5"}});

    LVM_VG_SB_LIST *pList = nullptr;
    // vgs prints vg1 before vg2, but the list comes back reversed, so vg2 is the head.
    ASSERT_EQ(QORVLvmVgSbEnum(&pList), 2);
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pList->pNext, nullptr);
    EXPECT_EQ(pList->pNext->pNext, nullptr);

    const LVM_VG_SB *pVg2 = pList->pInfo;
    EXPECT_STREQ(pVg2->szName, "vg2");
    // The group path is "/dev/" followed by the group name.
    EXPECT_STREQ(pVg2->szPath, "/dev/vg2");
    EXPECT_STREQ(pVg2->szUuid, "VgUuid-2");
    EXPECT_EQ(fixture::ListItems(pVg2->pslPvNames), (std::vector<std::string>{"/dev/md3", "/dev/md4"}));
    // A group without logical volumes has a null pLvList rather than an empty node.
    EXPECT_EQ(pVg2->pLvList, nullptr);

    const LVM_VG_SB *pVg1 = pList->pNext->pInfo;
    EXPECT_STREQ(pVg1->szName, "vg1");
    EXPECT_STREQ(pVg1->szUuid, "VgUuid-1-aBcD-eFgH");
    EXPECT_EQ(pVg1->ullSize, 3998614552576ULL);
    EXPECT_EQ(pVg1->ullFree, 1048576u);
    // The test never sets the extent size, so 4194304 bytes (4 MiB) comes from AppVg.
    EXPECT_EQ(pVg1->ullExtentSize, 4194304u);
    EXPECT_EQ(fixture::ListItems(pVg1->pslPvNames), (std::vector<std::string>{"/dev/md2"}));
    EXPECT_EQ(Lvs(pVg1->pLvList),
              (std::vector<LvSeen>{{"volume_1", "/dev/vg1/volume_1", "LvUuid-1-1234-5678", 1073741824ULL},
                                   {"iscsi_2", "/dev/vg1/iscsi_2", "LvUuid-iscsi-2", 2147483648ULL}}));
    QORVLvmVgSbListFree(pList);

    // The forms the system asks vgs for.
    Calls calls = fixture::ToolCalls("/sbin/vgs");
    // One call lists all groups; each group then gets one call for its physical volumes and one
    // for its logical volumes. calls[1] and calls[2] belong to vg1, the group vgs printed first.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"--noheading", "-o", "vg_name,vg_uuid,vg_size,vg_free,vg_extent_size",
                                                  "--separator", "|", "--unit", "b"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"--noheading", "-o", "pv_name", "/dev/vg1"}));
    EXPECT_EQ(calls[2], (std::vector<std::string>{"--noheading", "/dev/vg1", "-o", "lv_name,lv_uuid,lv_size", "--units",
                                                  "b", "--nosuffix", "--separator", "|"}));
}

TEST_F(LvmQuery, ListingsByLayout)
{
    fixture::LvmVg noPv = fixture::AppVg(3, "");
    noPv.pvs.clear();
    struct Case {
        const char *szName;
        fixture::Lvm lvm;
        bool blRaid;
        int vgs;         // QORVLvmVgSbEnum
        // vgsCalls pins how far each listing gets: an empty layout runs only the group listing,
        // and a model without RAID runs nothing.
        size_t vgsCalls; // calls of vgs it made
    } cases[] = {
        {"no LVM on the unit", {}, true, 0, 1},
        {"a group without physical volumes fails the whole listing",
         {{fixture::AppVg(1, "/dev/md2"), noPv}, {}},
         true,
         -1,
         5},
        {"a model without RAID runs nothing", {{fixture::AppVg(1, "/dev/md2")}, {}}, false, 0, 0},
    };
    for (const Case &c : cases) {
        fixture::LayOut(RaidAppliance(c.blRaid));
        fixture::LayOutLvm(c.lvm);
        LVM_VG_SB_LIST *pList = nullptr;
        EXPECT_EQ(QORVLvmVgSbEnum(&pList), c.vgs) << c.szName;
        EXPECT_EQ(pList, nullptr) << c.szName;
        EXPECT_EQ(fixture::ToolCalls("/sbin/vgs").size(), c.vgsCalls) << c.szName;
    }
    // The log line holds the full command that returned no physical volume for vg3.
    EXPECT_TRUE(fixture::SyslogHas("Failed to get pv by doing '/sbin/vgs --noheading -o pv_name /dev/vg3'"));
}

TEST_F(LvmQuery, GroupSearchByUuidOrWholePhysicalVolumeName)
{
    fixture::LvmVg vg10 = fixture::AppVg(10, "/dev/md10");
    // vg10 owns /dev/md10 and /dev/md11, so a search for /dev/md1 would hit it if names were
    // matched by prefix.
    vg10.pvs.push_back("/dev/md11");
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md2"), vg10}, {}});
    LVM_VG_SB_LIST *pList = nullptr;
    ASSERT_EQ(QORVLvmVgSbEnum(&pList), 2);

    struct Case {
        const char *szUuid;
        const char *szPvName;
        int ret;
        const char *szFound;
    } cases[] = {
        {"VgUuid-1-aBcD-eFgH", nullptr, 1, "vg1"},
        {nullptr, "/dev/md11", 1, "vg10"},
        {nullptr, "/dev/md1", 0, nullptr}, // not "/dev/md10" or "/dev/md11"
        {"VgUuid-1", nullptr, 0, nullptr},
        {"nothing", "/dev/md2", 1, "vg1"},
        {nullptr, nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        // The UUID must match in full ("VgUuid-1" finds nothing). When the UUID misses, the
        // physical volume name is tried, so "nothing" with /dev/md2 still finds vg1. With both
        // null the result is 0.
        LVM_VG_SB_KEY stKey = {c.szUuid, c.szPvName};
        // pFound starts out non-null so that a miss shows the search writes null.
        LVM_VG_SB *pFound = reinterpret_cast<LVM_VG_SB *>(&stKey);
        ASSERT_EQ(QORVLvmVgSbListSearch(pList, &stKey, &pFound), c.ret) << (c.szPvName ? c.szPvName : "");
        if (c.szFound) {
            EXPECT_STREQ(pFound->szName, c.szFound);
        } else {
            EXPECT_EQ(pFound, nullptr);
        }
    }
    LVM_VG_SB *pFound = nullptr;
    LVM_VG_SB_KEY stKey = {"VgUuid-1-aBcD-eFgH", nullptr};
    // A null key or a null output pointer gives -1 with ERR_BAD_PARAMETER.
    EXPECT_EQ(QORVLvmVgSbListSearch(pList, nullptr, &pFound), -1);
    EXPECT_EQ(QORVLvmVgSbListSearch(pList, &stKey, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QORVLvmVgSbListFree(pList);
}

TEST_F(LvmQuery, PhysicalVolumesNewestFirstWithTheirGroups)
{
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md2");
    vg1.pvs.push_back("/dev/md3");
    fixture::LvmVg foreign;
    foreign.name = "backup";
    foreign.uuid = "Foreign-Uuid";
    foreign.pvs = {"/dev/sde1"};
    // md2 and md3 are in vg1, sde1 is in the group named backup, and sdf1 is in no group.
    fixture::LayOutLvm({{vg1, foreign}, {"/dev/sdf1"}});

    LVM_PV_SB_LIST *pList = nullptr;
    ASSERT_EQ(QORVLvmPvSbEnum(&pList), 4);
    struct Seen {
        std::string pv, vgPath, uuid;
        int count;
        bool operator==(const Seen &o) const
        {
            return pv == o.pv && vgPath == o.vgPath && uuid == o.uuid && count == o.count;
        }
    };
    std::vector<Seen> seen;
    for (LVM_PV_SB_LIST *pNode = pList; pNode; pNode = pNode->pNext) {
        seen.push_back(
            {pNode->pInfo->szPvName, pNode->pInfo->szVgPath, pNode->pInfo->szVgUuid, pNode->pInfo->nPvCount});
    }
    EXPECT_EQ(seen, (std::vector<Seen>{{"/dev/sdf1", "", "", 0},
                                       {"/dev/sde1", "", "Foreign-Uuid", 1},
                                       {"/dev/md3", "/dev/vg1", "VgUuid-1-aBcD-eFgH", 2},
                                       {"/dev/md2", "/dev/vg1", "VgUuid-1-aBcD-eFgH", 2}}));
    QORVLvmPvSbListFree(pList);
    EXPECT_EQ(fixture::ToolCalls("/sbin/pvs"),
              (Calls{{"--noheading", "-o", "pv_name,vg_name,vg_uuid,pv_count", "--separator", "|"}}));
}

TEST_F(LvmQuery, LogicalVolumeOfExactlyThatPhysicalVolume)
{
    // md101 is listed first: a text search for "/dev/md10" would stop there.
    fixture::LvmVg vg2 = fixture::AppVg(2, "/dev/md101");
    fixture::LvmVg vg1 = fixture::AppVg(1, "/dev/md10");
    vg1.freeBytes = 1 << 30;
    // The snapshot goes in first, so it is the first logical volume on md10, and its path is the
    // one returned.
    vg1.lvs.insert(vg1.lvs.begin(), {"volume_1s1", "LvUuid-snap", 1 << 20, "", "volume_1"});
    fixture::LvmVg vg3 = fixture::AppVg(3, "/dev/md3");
    // With its volumes cleared, vg3 leaves only free extents on md3, so that case fails.
    vg3.lvs.clear();
    fixture::LayOutLvm({{vg2, vg1, vg3}, {"/dev/md4"}});

    struct Case {
        const char *szDev;
        int ret;
        const char *szPath;
    } cases[] = {
        {"/dev/md10", 0, "/dev/vg1/volume_1s1"},
        {"/dev/md101", 0, "/dev/vg2/volume_2"},
        {"/dev/md1", -1, nullptr},
        {"md10", -1, nullptr},
        {"/dev/md3", -1, nullptr}, // only free extents
        {"/dev/md4", -1, nullptr}, // no group
    };
    for (const Case &c : cases) {
        // The buffer starts as "untouched" so that every failing case can show the buffer was not
        // written.
        char szPath[256] = "untouched";
        ASSERT_EQ(QORVLvmGetLvpath(c.szDev, szPath, sizeof(szPath)), c.ret) << c.szDev;
        EXPECT_STREQ(szPath, c.szPath ? c.szPath : "untouched") << c.szDev;
    }
    char szSmall[17];
    // "/dev/vg2/volume_2" has 17 characters and needs 18 bytes with its terminator, so 17 fails
    // with ERR_BUFFER_SIZE and 18 fits.
    EXPECT_EQ(QORVLvmGetLvpath("/dev/md101", szSmall, sizeof(szSmall)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    char szFits[18];
    EXPECT_EQ(QORVLvmGetLvpath("/dev/md101", szFits, sizeof(szFits)), 0);
    EXPECT_EQ(QORVLvmGetLvpath(nullptr, szFits, sizeof(szFits)), -1);
    // pvs is asked for the origin column with ':' as separator; ParsePvsOriginLine reads those
    // lines.
    EXPECT_EQ(fixture::ToolCalls("/sbin/pvs")[0],
              (std::vector<std::string>{"-o", "pv_name,vg_name,lv_name,origin", "--noheading", "--separator", ":"}));
}

TEST_F(LvmQuery, VolumeUuidFromTheSystemsOwnLvs)
{
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md2")}, {}});
    // An lvs earlier in PATH must not be the one asked.
    fixture::FakeTool("/tmp/evil/lvs", "  Not-The-Uuid\n");
    std::string szPath = std::string("/tmp/evil:") + getenv("PATH");
    setenv("PATH", szPath.c_str(), 1);

    char szUuid[64] = "";
    ASSERT_EQ(QORVLvmLvUuidGet("/dev/vg1/volume_1", szUuid, sizeof(szUuid)), 0);
    EXPECT_STREQ(szUuid, "LvUuid-1-1234-5678");
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvs"), (Calls{{"--noheading", "-o", "lv_uuid", "/dev/vg1/volume_1"}}));
    EXPECT_TRUE(fixture::ToolCalls("/tmp/evil/lvs").empty());

    // A volume lvs does not know prints nothing: no UUID, and the buffer
    // keeps what it held.
    char szStale[64] = "stale";
    // pvs and lvs print nothing for an unknown volume, so the call returns -1 and the buffer keeps
    // "stale".
    EXPECT_EQ(QORVLvmLvUuidGet("/dev/vg1/volume_9", szStale, sizeof(szStale)), -1);
    EXPECT_STREQ(szStale, "stale");

    char szSmall[18];
    // "LvUuid-1-1234-5678" has 18 characters and needs 19 bytes, so an 18-byte buffer fails with
    // ERR_BUFFER_SIZE.
    EXPECT_EQ(QORVLvmLvUuidGet("/dev/vg1/volume_1", szSmall, sizeof(szSmall)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVLvmLvUuidGet(nullptr, szUuid, sizeof(szUuid)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(LvmQuery, Pvscan)
{
    fixture::LayOutLvm({{fixture::AppVg(1, "/dev/md2")}, {}});
    EXPECT_EQ(QORVLvmPvscan(), 0);
    EXPECT_EQ(fixture::ToolCalls("/sbin/lvm"), (Calls{{"pvscan"}}));
    // LvmFault makes "lvm pvscan" exit with 5; the call returns -1 and logs errno=[5].
    fixture::LvmFault("lvm", "pvscan", 5);
    EXPECT_EQ(QORVLvmPvscan(), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to '/sbin/lvm pvscan', errno=[5]"));
}

// The readers of single lines, on what the tools print and on damage.
TEST(LvmText, VgsLines)
{
    struct Case {
        const char *szLine;
        bool ok;
        // The defaults let a failing case list only its line and false.
        const char *szName = nullptr;
        uint64_t ullSize = 0, ullFree = 0, ullExtent = 0;
    } cases[] = {
        {"  vg1|Uu-1|3998614552576B|0B|4194304B", true, "vg1", 3998614552576ULL, 0, 4194304},
        {"vg2|U|10|20|30", true, "vg2", 10, 20, 30},
        {"  vg1 Uu-1 1B 2B 3B", true, "vg1", 1, 2, 3},
        {"  vg1|Uu-1|1B|2B", false},
        {"  vg1|Uu-1|1B|2B|xB", false},
        {"  vg1|Uu-1|1.5g|2B|3B", false},
        {"  vg1|Uu-1|99999999999999999999B|2B|3B", false},
        {"  ||||", false},
        {"", false},
    };
    for (const Case &c : cases) {
        lvm::VgsLine vg;
        ASSERT_EQ(lvm::ParseVgsLine(c.szLine, vg), c.ok) << c.szLine;
        if (c.ok) {
            EXPECT_EQ(vg.name, c.szName);
            EXPECT_EQ(vg.ullSize, c.ullSize);
            EXPECT_EQ(vg.ullFree, c.ullFree);
            EXPECT_EQ(vg.ullExtentSize, c.ullExtent);
        }
    }
    lvm::VgsLine vg;
    EXPECT_FALSE(lvm::ParseVgsLine(std::string(LVM_VG_NAME_SIZE, 'v') + "|U|1|2|3", vg));

    lvm::VgsLvLine lv;
    EXPECT_TRUE(lvm::ParseVgsLvLine("  volume_1|Lv-U|1073741824", "/dev/vg1", lv));
    EXPECT_EQ(lv.name, "volume_1");
    EXPECT_EQ(lv.uuid, "Lv-U");
    EXPECT_EQ(lv.ullSize, 1073741824u);
    // This is what vgs prints for a group without volumes; rejecting it is why such a group ends
    // with a null pLvList.
    EXPECT_FALSE(lvm::ParseVgsLvLine("  ||", "/dev/vg1", lv)); // a group without volumes
    EXPECT_FALSE(lvm::ParseVgsLvLine("  volume_1|Lv-U", "/dev/vg1", lv));
    EXPECT_FALSE(lvm::ParseVgsLvLine(std::string(LVM_LV_NAME_SIZE, 'l') + "|U|1", "/dev/vg1", lv));
}

TEST(LvmText, PvsLines)
{
    struct Case {
        const char *szLine;
        bool ok;
        const char *szPv = nullptr, *szVgPath = nullptr, *szUuid = nullptr;
        int nCount = 0;
    } cases[] = {
        {"  /dev/md2|vg1|Uu-1|2", true, "/dev/md2", "/dev/vg1", "Uu-1", 2},
        {"  /dev/sde1|backup|Uu-2|1", true, "/dev/sde1", "", "Uu-2", 1},
        {"  /dev/md5|||0", true, "/dev/md5", "", "", 0},
        {"  /dev/md6", true, "/dev/md6", "", "", 0},
        {"  |vg1|Uu-1|2", false},
        {"", false},
    };
    for (const Case &c : cases) {
        LVM_PV_SB stPv;
        ASSERT_EQ(lvm::ParsePvsLine(c.szLine, stPv), c.ok) << c.szLine;
        if (c.ok) {
            EXPECT_STREQ(stPv.szPvName, c.szPv);
            EXPECT_STREQ(stPv.szVgPath, c.szVgPath);
            EXPECT_STREQ(stPv.szVgUuid, c.szUuid);
            EXPECT_EQ(stPv.nPvCount, c.nCount);
        }
    }

    // The result names the first ':' that is missing: after the volume, after the group, or after
    // the logical volume. An empty origin is accepted, and so is an empty logical volume name for
    // free extents.
    struct OriginCase {
        const char *szLine;
        lvm::PvsOriginResult result;
        const char *szVg = nullptr, *szLv = nullptr;
    } origins[] = {
        {"  /dev/md2:vg1:volume_1:", lvm::PvsOriginResult::Ok, "vg1", "volume_1"},
        {"  /dev/md2:vg1:volume_1s1:volume_1", lvm::PvsOriginResult::Ok, "vg1", "volume_1s1"},
        {"  /dev/md2:vg1::", lvm::PvsOriginResult::Ok, "vg1", ""},
        {"  /dev/md2", lvm::PvsOriginResult::NoPvSeparator},
        {"  /dev/md2:vg1", lvm::PvsOriginResult::NoVgSeparator},
        {"  /dev/md2:vg1:volume_1", lvm::PvsOriginResult::NoLvSeparator},
    };
    for (const OriginCase &c : origins) {
        lvm::PvsOriginLine segment;
        ASSERT_EQ(lvm::ParsePvsOriginLine(c.szLine, segment), c.result) << c.szLine;
        if (c.result == lvm::PvsOriginResult::Ok) {
            EXPECT_EQ(segment.pv, "/dev/md2");
            EXPECT_EQ(segment.vg, c.szVg);
            EXPECT_EQ(segment.lv, c.szLv);
        }
    }
}
