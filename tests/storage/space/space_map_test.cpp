// The space-map reader over small maps: the forms of a space's reference,
// its arrays and volume group, the volumes and iSCSI targets of a pool,
// damaged elements that are skipped, and maps that are refused whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_space.h"

namespace
{

// Every case in this file writes its map to this one path, so each write replaces the previous
// case's map; the folder must exist first, which is why the tests call fixture::MakeDirs before
// writing.
const char *const kMap = "/tmp/space/space_mapping.xml";

// What a test expects of one space read from a map.
struct Lv {
    // These fields mirror szName, szPath, szMapperDev and szReference of LVM_LV_INFO as Seen
    // copies them; in PoolVg the volumes carry kind 1 and the target kind 2.
    std::string name, path, mapper, reference;
    int kind;
    bool operator==(const Lv &o) const
    {
        // Every field takes part, so EXPECT_EQ on whole vectors of Space fails on any single
        // difference anywhere in the tree.
        return name == o.name && path == o.path && mapper == o.mapper && reference == o.reference && kind == o.kind;
    }
};
// Holds only what Seen copies from RAID_INFO: the path, the numeric nLevel and the uuid; the map's
// version attribute and disks element are not compared.
struct Raid {
    std::string path;
    int level;
    std::string uuid;
    bool operator==(const Raid &o) const { return path == o.path && level == o.level && uuid == o.uuid; }
};
struct Vg {
    std::string path, name, uuid;
    // These default to 0, which is what the cases expect when the lvm element leaves out its
    // counts, status or sizes.
    int designed = 0, status = 0;
    uint64_t total = 0, free = 0, pe = 0;
    // The group's physical volume names in the order of pslPvNames; in the cases they are the
    // paths of the raid elements inside lvm.
    std::vector<std::string> pvs;
    std::vector<Lv> lvs;
    bool operator==(const Vg &o) const
    {
        return path == o.path && name == o.name && uuid == o.uuid && designed == o.designed && status == o.status &&
               total == o.total && free == o.free && pe == o.pe && pvs == o.pvs && lvs == o.lvs;
    }
};
struct Space {
    std::string path, reference, device;
    int type;
    std::vector<Raid> raids;
    std::vector<Vg> vg; // none or one
    bool operator==(const Space &o) const
    {
        return path == o.path && reference == o.reference && device == o.device && type == o.type && raids == o.raids &&
               vg == o.vg;
    }
};

// Lets gtest print a Space when a comparison fails; the group's counts and sizes are not printed,
// only its path, name, uuid, pvs and volumes.
std::ostream &operator<<(std::ostream &os, const Space &s)
{
    os << "{" << s.path << " ref=" << s.reference << " dev=" << s.device << " type=" << s.type << " raids=";
    for (const Raid &r : s.raids) {
        os << r.path << ":" << r.level << ":" << r.uuid << ",";
    }
    for (const Vg &v : s.vg) {
        os << " vg=" << v.path << "/" << v.name << "/" << v.uuid << " pvs=";
        for (const std::string &pv : v.pvs) {
            os << pv << ",";
        }
        os << " lvs=";
        for (const Lv &l : v.lvs) {
            os << l.name << "|" << l.path << "|" << l.mapper << "|" << l.reference << "|" << l.kind << ",";
        }
    }
    return os << "}";
}

// Turns the parser's linked SPACE_INFO chain into plain values by following pNext, each space's
// RAID_LIST and its optional group. It reads pslPvNames->nItem for every group it finds, so each
// group the parser builds must carry a name list, which may be empty. A null list gives an empty
// vector.
std::vector<Space> Seen(const SPACE_INFO *pList)
{
    std::vector<Space> spaces;
    for (const SPACE_INFO *p = pList; p; p = p->pNext) {
        // The raids and the group start empty and are filled from the space's own lists below.
        Space s{p->szPath, p->szReference, p->szDevice, p->nType, {}, {}};
        for (const RAID_LIST *r = p->pRaidList; r; r = r->pNext) {
            s.raids.push_back({r->pInfo->szPath, r->pInfo->nLevel, r->pInfo->szUuid});
        }
        // A space without a group keeps vg empty, which is how the cases describe arrays, caches
        // and unused spaces.
        if (const LVM_VG_INFO *v = p->pVgInfo) {
            Vg vg{v->szPath,    v->szName, v->szUuid, v->nDesignedPvCount, v->nStatus, v->ullTotalSize, v->ullFreeSize,
                  v->ullPeSize, {},        {}};
            // nItem is unsigned while QLIBCSzListGet takes an int index, hence the cast.
            for (uint32_t i = 0; i < v->pslPvNames->nItem; ++i) {
                vg.pvs.emplace_back(QLIBCSzListGet(v->pslPvNames, static_cast<int>(i)));
            }
            for (const LVM_LV_INFO *l = v->pLvList; l; l = l->pNext) {
                vg.lvs.push_back({l->szName, l->szPath, l->szMapperDev, l->szReference, l->nKind});
            }
            s.vg.push_back(vg);
        }
        spaces.push_back(s);
    }
    return spaces;
}

// Wraps the case's space elements in the XML declaration and the "spaces" root element; the parser
// refuses any other root, as the "another root" case shows.
std::string Map(const std::string &spaces)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n";
}

// A pool whose lvm element holds two arrays, with two volumes and one iSCSI target under
// reference; the cases expect raid6 to read as level 8 and raid10 as 16, and the disks child of
// md2 leaves no trace in the result.
const char *const kPool =
    "<space path=\"/dev/vg1\" reference=\"@storage_pool\">"
    " <device>"
    "  <lvm path=\"/dev/vg1\" uuid=\"VgU-1\" designed_pv_counts=\"2\" status=\"normal\" total_size=\"3998614552576\""
    "   free_size=\"1048576\" pe_size=\"4194304\">"
    "   <raids><raid path=\"/dev/md2\" level=\"raid6\" uuid=\"u-md2\" version=\"1.2\"><disks><disk/></disks></raid>"
    "    <raid path=\"/dev/md3\" level=\"raid10\" uuid=\"u-md3\" version=\"1.2\"/></raids>"
    "  </lvm>"
    " </device>"
    " <reference>"
    "  <volumes><volume path=\"/volume1\" dev_path=\"/dev/vg1/volume_1\"/>"
    "   <volume path=\"/volume2\" dev_path=\"/dev/vg1/volume_2\"/></volumes>"
    "  <iscsitrgs><iscsitrg path=\"iqn.2000-01.com.qorv:box.target-1\" dev_path=\"/dev/vg1/iscsi_1\"/></iscsitrgs>"
    " </reference>"
    "</space>\n";

// Expected group for kPool. The name "vg1" is the group path with "/dev/" taken off, status 1
// stands for "normal", and each volume's name is the last part of its dev_path, with a mapper path
// of /dev/mapper/<group>-<name>. The volumes come before the target, just as the map lists them.
Vg PoolVg()
{
    return {"/dev/vg1",
            "vg1",
            "VgU-1",
            2,
            1,
            3998614552576ULL,
            1048576,
            4194304,
            {"/dev/md2", "/dev/md3"},
            {{"volume_1", "/dev/vg1/volume_1", "/dev/mapper/vg1-volume_1", "/volume1", 1},
             {"volume_2", "/dev/vg1/volume_2", "/dev/mapper/vg1-volume_2", "/volume2", 1},
             {"iscsi_1", "/dev/vg1/iscsi_1", "/dev/mapper/vg1-iscsi_1", "iqn.2000-01.com.qorv:box.target-1", 2}}};
}

} // namespace

// Each case writes one map, parses it into a fresh chain and checks three things: the return value
// is the number of spaces read, the chain equals the expected spaces, and, when given, a line
// appears in the log. Damaged elements are dropped without failing the read, so those cases expect
// fewer spaces or arrays than the map holds.
TEST(SpaceMap, SpacesAsTheMapDescribesThem)
{
    // Numbers the cases expect: space type 1 for a volume, 2 for an iSCSI reference (and for
    // "@storage_pool1"), 4 for a pool, 8 for an SSD cache and 16 for unused. RAID levels read as
    // raid0 1, raid1 2, raid5 4, raid6 8, raid10 16 and linear 32; "raid5+spare" matches raid5 as
    // 4, and the unknown raid4 gives 0 and is logged. A cache reference keeps only the text after
    // "@ssd_cache:". The field limits implied by the long-path cases are 127 bytes for a path and
    // 256 for a reference.
    struct Case {
        const char *szName;
        std::string xml;
        std::vector<Space> spaces;
        const char *szLog = nullptr; // a line the read must log
    } cases[] = {
        {"a volume on one array",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device>"
         "<raid path=\"/dev/md2\" level=\"raid5\" uuid=\"u-md2\" version=\"1.2\"><disks/></raid></device>"
         "<reference/></space>\n",
         {{"/dev/md2", "/volume1", "/dev/md2", 1, {{"/dev/md2", 4, "u-md2"}}, {}}}},
        {"a pool with its group, volumes and a target",
         kPool,
         {{"/dev/vg1",
           "@storage_pool",
           "/dev/vg1",
           4,
           {{"/dev/md2", 8, "u-md2"}, {"/dev/md3", 16, "u-md3"}},
           {PoolVg()}}}},
        {"reference forms",
         "<space path=\"/dev/md4\" reference=\"@unused\"/>"
         "<space path=\"/dev/md5\" reference=\"@ssd_cache:cache_1\"/>"
         "<space path=\"/dev/md6\" reference=\"@ssd_cache\"/>"
         "<space path=\"/dev/md7\" reference=\"@ssd_cache:\"/>"
         "<space path=\"/dev/md8\" reference=\"@storage_pool1\"/>"
         "<space path=\"/dev/sdc\" reference=\"iqn.2000-01.com.qorv:box.lun\"/>"
         "<space path=\"/dev/md9\" reference=\"/volumeUSB1\"/>",
         {{"/dev/md4", "@unused", "/dev/md4", 16, {}, {}},
          {"/dev/md5", "cache_1", "/dev/md5", 8, {}, {}},
          {"/dev/md6", "", "/dev/md6", 8, {}, {}},
          {"/dev/md7", "", "/dev/md7", 8, {}, {}},
          {"/dev/md8", "@storage_pool1", "/dev/md8", 2, {}, {}},
          {"/dev/sdc", "iqn.2000-01.com.qorv:box.lun", "/dev/sdc", 2, {}, {}},
          {"/dev/md9", "/volumeUSB1", "/dev/md9", 1, {}, {}}}},
        {"a volume directly under reference makes an unused space a volume",
         "<space path=\"/dev/md2\" reference=\"@unused\"><reference>"
         "<volume path=\"/volume3\" dev_path=\"/dev/md2\"/></reference></space>"
         "<space path=\"/dev/md3\" reference=\"@unused\"><reference>"
         "<iscsitrg path=\"iqn.t\" dev_path=\"/dev/md3\"/></reference></space>",
         {{"/dev/md2", "/volume3", "/dev/md2", 1, {}, {}}, {"/dev/md3", "iqn.t", "/dev/md3", 2, {}, {}}}},
        {"a reference before the device gives a pool no volumes",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><reference><volumes>"
         "<volume path=\"/volume1\" dev_path=\"/dev/vg1/volume_1\"/></volumes></reference>"
         "<device><lvm path=\"/dev/vg1\" uuid=\"VgU-1\"><raids><raid path=\"/dev/md2\" level=\"raid1\"/></raids>"
         "</lvm></device></space>",
         {{"/dev/vg1",
           "@storage_pool",
           "/dev/vg1",
           4,
           {{"/dev/md2", 2, ""}},
           {{"/dev/vg1", "vg1", "VgU-1", 0, 0, 0, 0, 0, {"/dev/md2"}, {}}}}},
         "<reference> SHOULD not be in front of <devices>"},
        {"an unknown lvm attribute drops the group and the arrays inside it",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device>"
         "<raid path=\"/dev/md9\" level=\"linear\"/>"
         "<lvm path=\"/dev/vg1\" color=\"blue\"><raids><raid path=\"/dev/md2\" level=\"raid5\"/></raids></lvm>"
         "</device></space>",
         {{"/dev/vg1", "@storage_pool", "/dev/vg1", 4, {{"/dev/md9", 32, ""}}, {}}},
         "Unknown attr: 'color'"},
        {"levels by their first matching prefix",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device>"
         "<raid path=\"/dev/md2\" level=\"raid10\"/><raid path=\"/dev/md3\" level=\"raid5+spare\"/>"
         "<raid path=\"/dev/md4\" level=\"raid1\"/><raid path=\"/dev/md5\" level=\"raid0\"/>"
         "<raid path=\"/dev/md6\" level=\"raid4\"/><raid path=\"/dev/md7\" level=\"raid6\"/>"
         "</device></space>",
         {{"/dev/md2",
           "/volume1",
           "/dev/md2",
           1,
           {{"/dev/md2", 16, ""},
            {"/dev/md3", 4, ""},
            {"/dev/md4", 2, ""},
            {"/dev/md5", 1, ""},
            {"/dev/md6", 0, ""},
            {"/dev/md7", 8, ""}},
           {}}},
         "bad parameters: raid_level='raid4'"},
        {"an array with an unknown attribute is dropped",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device>"
         "<raid path=\"/dev/md2\" level=\"raid1\" state=\"x\"/><raid path=\"/dev/md3\" level=\"raid1\"/>"
         "</device></space>",
         {{"/dev/md2", "/volume1", "/dev/md2", 1, {{"/dev/md3", 2, ""}}, {}}},
         "Unknown attr: 'state'"},
        {"volumes with an unknown attribute or without a volume name are skipped",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"/dev/vg1\"/></device>"
         "<reference><volumes><volume path=\"/volume1\" dev_path=\"/dev/vg1/volume_1\" size=\"1\"/>"
         "<volume path=\"/volume2\" dev_path=\"volume_2\"/></volumes></reference></space>",
         {{"/dev/vg1", "@storage_pool", "/dev/vg1", 4, {}, {{"/dev/vg1", "vg1", "", 0, 0, 0, 0, 0, {}, {}}}}},
         "not lv path: volume_2"},
        {"a group path outside /dev names no group",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"vg1\" status=\"crashed\"/>"
         "</device></space>",
         {{"/dev/vg1", "@storage_pool", "/dev/vg1", 4, {}, {{"vg1", "", "", 0, 0, 0, 0, 0, {}, {}}}}},
         "Bad vg path: vg1"},
        {"a volume where a target belongs",
         "<space path=\"/dev/md2\" reference=\"iqn.t\"><reference><volume path=\"/volume1\" dev_path=\"/dev/md2\"/>"
         "</reference></space>",
         {{"/dev/md2", "/volume1", "/dev/md2", 1, {}, {}}}},
        {"other elements and text between spaces are ignored",
         "<!-- a comment -->text<other path=\"/dev/md9\"/><space path=\"/dev/md2\" reference=\"/volume1\">"
         "<devices/></space>",
         {{"/dev/md2", "/volume1", "/dev/md2", 1, {}, {}}}},
        {"no spaces", "", {}},
        // A cut path would name another space, array or volume: an element
        // whose text does not fit its record is a damaged one.
        {"a space whose path does not fit is skipped",
         "<space path=\"/dev/md" + std::string(128 - 7, '9') +
             "\" reference=\"/volume1\"/>"
             "<space path=\"/dev/md" +
             std::string(127 - 7, '8') + "\" reference=\"/volume2\"/>",
         {{"/dev/md" + std::string(127 - 7, '8'), "/volume2", "/dev/md" + std::string(127 - 7, '8'), 1, {}, {}}},
         "too long for its field"},
        {"a space whose reference does not fit is skipped",
         "<space path=\"/dev/md2\" reference=\"/volume" + std::string(257 - 7, '1') + "\"/>",
         {},
         "too long for its field"},
        {"an array whose path does not fit is dropped",
         "<space path=\"/dev/md2\" reference=\"/volume1\"><device>"
         "<raid path=\"/dev/md" +
             std::string(200, '2') +
             "\" level=\"raid1\"/><raid path=\"/dev/md3\" level=\"raid1\"/>"
             "</device></space>",
         {{"/dev/md2", "/volume1", "/dev/md2", 1, {{"/dev/md3", 2, ""}}, {}}},
         "too long for its field"},
        {"a volume whose device path does not fit is skipped",
         "<space path=\"/dev/vg1\" reference=\"@storage_pool\"><device><lvm path=\"/dev/vg1\"/></device>"
         "<reference><volumes><volume path=\"/volume1\" dev_path=\"/dev/vg1/" +
             std::string(128 - 9, 'v') +
             "\"/>"
             "<volume path=\"/volume2\" dev_path=\"/dev/vg1/volume_2\"/></volumes></reference></space>",
         {{"/dev/vg1",
           "@storage_pool",
           "/dev/vg1",
           4,
           {},
           {{"/dev/vg1",
             "vg1",
             "",
             0,
             0,
             0,
             0,
             0,
             {},
             {{"volume_2", "/dev/vg1/volume_2", "/dev/mapper/vg1-volume_2", "/volume2", 1}}}}}},
         "too long for its field"},
    };
    fixture::MakeDirs("/tmp/space");
    for (const Case &c : cases) {
        // The same file is rewritten for every case, so each parse sees only that case's spaces.
        fixture::WriteFile(kMap, Map(c.xml));
        // A null head makes the parser start a new chain; SpacesAreAppendedToTheCallersChain
        // covers a non-null head.
        SPACE_INFO *pList = nullptr;
        int ret = QORVSpaceMapFileParse(kMap, &pList);
        // The count also covers "no spaces", where the parser returns 0 and leaves pList null, so
        // Seen gives an empty vector.
        EXPECT_EQ(ret, static_cast<int>(c.spaces.size())) << c.szName;
        EXPECT_EQ(Seen(pList), c.spaces) << c.szName;
        // Only cases that name a log line check the log; the rest test only the result.
        if (c.szLog) {
            EXPECT_TRUE(fixture::SyslogHas(c.szLog)) << c.szName << ": " << c.szLog;
        }
        QORVSpaceInfoFree(pList);
    }
}

// The parser extends a chain the caller already holds: the caller's entry stays first and the
// return value counts only the spaces this map added.
TEST(SpaceMap, SpacesAreAppendedToTheCallersChain)
{
    fixture::WriteFile(kMap, Map(kPool));
    // A one-entry chain with only its path set stands for spaces the caller already had.
    SPACE_INFO *pList = QORVSpaceInfoAlloc();
    snprintf(pList->szPath, sizeof(pList->szPath), "/dev/md9");
    // 1 means the pool alone; the caller's /dev/md9 is not counted.
    ASSERT_EQ(QORVSpaceMapFileParse(kMap, &pList), 1);
    ASSERT_NE(pList->pNext, nullptr);
    EXPECT_STREQ(pList->szPath, "/dev/md9");
    EXPECT_STREQ(pList->pNext->szPath, "/dev/vg1");
    QORVSpaceInfoFree(pList);
}

TEST(SpaceMap, FilesThatAreNoSpaceMap)
{
    fixture::MakeDirs("/tmp/space");
    SPACE_INFO *pList = nullptr;
    // A map that does not exist yields 0 spaces and no chain.
    EXPECT_EQ(QORVSpaceMapFileParse("/tmp/space/none.xml", &pList), 0);
    EXPECT_EQ(pList, nullptr);
    // This path is missing too, like none.xml, but it gets -1 with ERR_BAD_PARAMETER instead of 0.
    EXPECT_EQ(QORVSpaceMapFileParse("/tmp/space/space_mapping", &pList), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A null path and a null out-pointer are both refused with -1.
    EXPECT_EQ(QORVSpaceMapFileParse(nullptr, &pList), -1);
    EXPECT_EQ(QORVSpaceMapFileParse(kMap, nullptr), -1);

    struct Case {
        const char *szName;
        std::string xml;
        const char *szLog;
    } cases[] = {
        {"not XML", "<spaces><space path=", "Failed to parse /tmp/space/space_mapping.xml"},
        {"empty", "", "Failed to parse /tmp/space/space_mapping.xml"},
        {"another root", "<volumes><space path=\"/dev/md2\" reference=\"/volume1\"/></volumes>",
         "Bad root tag name volumes"},
    };
    // Each malformed file is refused whole with -1, leaves the caller's pointer null and logs why.
    for (const Case &c : cases) {
        fixture::WriteFile(kMap, c.xml);
        EXPECT_EQ(QORVSpaceMapFileParse(kMap, &pList), -1) << c.szName;
        EXPECT_EQ(pList, nullptr) << c.szName;
        EXPECT_TRUE(fixture::SyslogHas(c.szLog)) << c.szName;
    }
}

// The map is read only when it is a regular file owned by root; other owners, links, folders and
// FIFOs at the same path are refused, while root's file is read whatever its permission bits.
TEST(SpaceMap, OnlyARegularFileOfRootIsRead)
{
    // The file outside the map's folder that the symbolic link below points at; it holds a valid
    // pool map.
    fixture::WriteFile("/tmp/planted.xml", Map(kPool));
    fixture::MakeDirs("/tmp/space");
    SPACE_INFO *pList = nullptr;

    // Another user's file: the deletions would act on what it names.
    fixture::WriteFile(kMap, Map(kPool), 0666);
    // Giving the file to uid 1000 needs root privilege, so this test has to run as root.
    ASSERT_EQ(chown(kMap, 1000, 1000), 0);
    EXPECT_EQ(QORVSpaceMapFileParse(kMap, &pList), -1);
    EXPECT_TRUE(fixture::SyslogHas("Refused /tmp/space/space_mapping.xml: not a regular file owned by root"));

    unlink(kMap);
    // The link's target is a root-owned regular file holding a valid map, yet the read is still
    // refused because the path itself is a link.
    ASSERT_EQ(symlink("/tmp/planted.xml", kMap), 0);
    EXPECT_EQ(QORVSpaceMapFileParse(kMap, &pList), -1);

    unlink(kMap);
    // A folder at the map path fails with ERR_ACCESS and leaves no chain.
    fixture::MakeDirs(kMap);
    EXPECT_EQ(QORVSpaceMapFileParse(kMap, &pList), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_ACCESS);
    EXPECT_EQ(pList, nullptr);

    fixture::RemoveTree(kMap);
    // A FIFO is refused as well and leaves pList null.
    ASSERT_EQ(mkfifo(kMap, 0600), 0);
    EXPECT_EQ(QORVSpaceMapFileParse(kMap, &pList), -1);
    EXPECT_EQ(pList, nullptr);

    // Root's own file, even one anyone may write, is read.
    unlink(kMap);
    // Mode 0666 still passes, because only the owner and the file type are checked, not who may
    // write it.
    fixture::WriteFile(kMap, Map(kPool), 0666);
    EXPECT_EQ(QORVSpaceMapFileParse(kMap, &pList), 1);
    QORVSpaceInfoFree(pList);
}
