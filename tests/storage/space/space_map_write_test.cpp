// The space map writer: the exact text of the map and of its history copy
// for pools, plain arrays and spares, names with XML specials that read
// back as they were, the history pruned to the newest 20, the meta file,
// and the files' modes and owner with the folder and temporary file a
// writer must not trust. xmllint reads every file written.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_disk.h"
#include "qorv_space.h"

namespace
{

// The writer produces this map; the tests read it back as text and through QORVSpaceMapFileParse.
const char *const kMapFile = "/tmp/space/space_mapping.xml";

// One member disk of an array; by default it is in sync in slot 0.
struct Member {
    std::string name;
    int state = RAID_DISK_IN_SYNC;
    int slot = 0;
};

// Formatting through "%s" means the text is never read as a format, and snprintf cuts it to cb - 1
// bytes and always ends it with a NUL.
void Copy(char *szDst, size_t cb, const std::string &text)
{
    snprintf(szDst, cb, "%s", text.c_str());
}

// Builds an array with superblock version 1.2, which the writer prints as version="1.2". The
// members are linked in the order given, and the history copy lists the disks in that same order.
RAID_INFO *MappedRaid(const std::string &path, int level, const std::string &uuid,
                      const std::vector<Member> &members = {})
{
    RAID_INFO *p = QORVRaidInfoAlloc();
    Copy(p->szPath, sizeof(p->szPath), path);
    Copy(p->szUuid, sizeof(p->szUuid), uuid);
    p->nLevel = level;
    p->nSbMajor = 1;
    p->nSbMinor = 2;
    // ppTail always points at the last next-pointer, so each disk is appended after the one before
    // it rather than pushed in front.
    RAID_DISK **ppTail = &p->pDisks;
    for (const Member &m : members) {
        RAID_DISK *d = QORVRaidDiskListAlloc();
        Copy(d->szName, sizeof(d->szName), m.name);
        d->nState = m.state;
        d->nSlot = m.slot;
        *ppTail = d;
        ppTail = &d->pNext;
    }
    return p;
}

// Walks to the end of the space's array list, so arrays keep the order they were added in; calloc
// zeroes the new node's pNext, which ends the list.
void AppendRaid(SPACE_INFO *pSpace, RAID_INFO *pRaid)
{
    RAID_LIST **pp = &pSpace->pRaidList;
    while (*pp) {
        pp = &(*pp)->pNext;
    }
    *pp = static_cast<RAID_LIST *>(calloc(1, sizeof(RAID_LIST)));
    (*pp)->pInfo = pRaid;
}

// The device is set equal to the path, as the reader reports it for every space in the parse
// tests.
SPACE_INFO *MappedSpace(const std::string &path, const std::string &reference, int type)
{
    SPACE_INFO *p = QORVSpaceInfoAlloc();
    Copy(p->szPath, sizeof(p->szPath), path);
    Copy(p->szReference, sizeof(p->szReference), reference);
    Copy(p->szDevice, sizeof(p->szDevice), path);
    p->nType = type;
    return p;
}

// The volume's path is the group path, "/", and its name, e.g. "/dev/vg1/volume_1"; the mapper
// field is left unset. Volumes are appended, so pLvList keeps the order of the calls.
void AddLv(LVM_VG_INFO *pVg, int kind, const std::string &name, const std::string &reference)
{
    LVM_LV_INFO *lv = QORVLvmLvInfoAlloc();
    lv->nKind = kind;
    Copy(lv->szName, sizeof(lv->szName), name);
    Copy(lv->szPath, sizeof(lv->szPath), std::string(pVg->szPath) + "/" + name);
    Copy(lv->szReference, sizeof(lv->szReference), reference);
    QORVLvmLvInfoListAppend(&pVg->pLvList, lv);
}

// substr(5) strips "/dev/", so "/dev/vg1" names the group "vg1"; a path shorter than 5 characters
// would throw std::out_of_range. The counts and sizes are the ones kPoolText expects in the lvm
// element.
LVM_VG_INFO *MappedVg(const std::string &path, const std::string &uuid)
{
    LVM_VG_INFO *v = QORVLvmVgInfoAlloc();
    Copy(v->szPath, sizeof(v->szPath), path);
    Copy(v->szName, sizeof(v->szName), path.substr(5));
    Copy(v->szUuid, sizeof(v->szUuid), uuid);
    v->nDesignedPvCount = 1;
    v->ullTotalSize = 3998614552576ULL;
    v->ullFreeSize = 1048576;
    v->ullPeSize = 4194304;
    v->nStatus = LVM_VG_STATUS_NORMAL;
    return v;
}

// Owns the space chain and the meta list and frees both when the test's scope ends, including when
// an ASSERT returns early.
struct Chain {
    SPACE_INFO *p = nullptr;
    SPACE_META *meta = nullptr;
    ~Chain()
    {
        QORVSpaceInfoFree(p);
        SpaceMetaFree(meta);
    }
    // The map text in SpaceWithoutGroupWritesItsFirstArrayOnly lists spaces in the order of the
    // Add calls.
    SPACE_INFO *Add(SPACE_INFO *s)
    {
        QORVSpaceInfoPush(&p, s);
        return s;
    }
    // Adds one meta entry (path, description, reuse id) for the writer's space_meta.status file.
    void Meta(const std::string &path, const std::string &desc, const std::string &reuse)
    {
        SPACE_META *m = SpaceMetaAlloc();
        Copy(m->szPath, sizeof(m->szPath), path);
        Copy(m->szDesc, sizeof(m->szDesc), desc);
        Copy(m->szReuseSpaceId, sizeof(m->szReuseSpaceId), reuse);
        QORVSpaceMetaPush(&meta, m);
    }
};

// A pool as the storage manager leaves it: two volumes and one target.
SPACE_INFO *Pool(const std::vector<Member> &members = {})
{
    // The volumes and the target are added interleaved (volume_1, iscsi_0, volume_2), but
    // kPoolText groups both volumes before the target.
    SPACE_INFO *pool = MappedSpace("/dev/vg1", "@storage_pool", SPACE_TYPE_POOL);
    pool->pVgInfo = MappedVg("/dev/vg1", "VgU-1");
    AddLv(pool->pVgInfo, LVM_LV_KIND_VOLUME, "volume_1", "/volume1");
    AddLv(pool->pVgInfo, LVM_LV_KIND_ISCSI, "iscsi_0", "iqn.2000-01.com.qorv:box.target-1");
    AddLv(pool->pVgInfo, LVM_LV_KIND_VOLUME, "volume_2", "/volume2");
    // The pool's only array; its members show up only in the history copy.
    AppendRaid(pool, MappedRaid("/dev/md2", RAID_LEVEL_RAID5, "u-md2", members));
    return pool;
}

// Exact expected text for Pool(). "%DISKS%" is replaced with nothing for the map and with a disks
// element for the history copy; the space tag ends with " >", and each element is opened and
// closed on lines of its own.
const char *const kPoolText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<spaces>\n"
                              "\t<space path=\"/dev/vg1\" reference=\"@storage_pool\" >\n"
                              "\t\t<device>\n"
                              "\t\t\t<lvm path=\"/dev/vg1\" uuid=\"VgU-1\" designed_pv_counts=\"1\" status=\"normal\" "
                              "total_size=\"3998614552576\" free_size=\"1048576\" pe_size=\"4194304\">\n"
                              "\t\t\t\t<raids>\n"
                              "\t\t\t\t\t<raid path=\"/dev/md2\" uuid=\"u-md2\" level=\"raid5\" version=\"1.2\">\n"
                              "%DISKS%"
                              "\t\t\t\t\t</raid>\n"
                              "\t\t\t\t</raids>\n"
                              "\t\t\t</lvm>\n"
                              "\t\t</device>\n"
                              "\t\t<reference>\n"
                              "\t\t\t<volumes>\n"
                              "\t\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/vg1/volume_1\">\n"
                              "\t\t\t\t</volume>\n"
                              "\t\t\t\t<volume path=\"/volume2\" dev_path=\"/dev/vg1/volume_2\">\n"
                              "\t\t\t\t</volume>\n"
                              "\t\t\t</volumes>\n"
                              "\t\t\t<iscsitrgs>\n"
                              "\t\t\t\t<iscsitrg path=\"iqn.2000-01.com.qorv:box.target-1\" "
                              "dev_path=\"/dev/vg1/iscsi_0\">\n"
                              "\t\t\t\t</iscsitrg>\n"
                              "\t\t\t</iscsitrgs>\n"
                              "\t\t</reference>\n"
                              "\t</space>\n"
                              "</spaces>\n";

// Replaces only the first match and returns the text unchanged when there is none.
std::string Replace(std::string text, const std::string &what, const std::string &with)
{
    size_t at = text.find(what);
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
}

// Names in the folder other than "." and "..", in readdir order; a folder that cannot be opened
// gives an empty list.
std::vector<std::string> ListDir(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *pDir = opendir(path.c_str())) {
        while (const dirent *pEntry = readdir(pDir)) {
            if (strcmp(pEntry->d_name, ".") != 0 && strcmp(pEntry->d_name, "..") != 0) {
                names.emplace_back(pEntry->d_name);
            }
        }
        closedir(pDir);
    }
    return names;
}

// Sorted by name, and history names carry a zero-padded date and time, so the last history name is
// the newest copy. Other files such as other.xml are included and sort before "space_history_".
std::vector<std::string> HistoryFiles()
{
    std::vector<std::string> names;
    for (const std::string &name : ListDir("/etc/space")) {
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Text of the last name in sorted order, or "" when the folder is empty or missing.
std::string History()
{
    std::vector<std::string> names = HistoryFiles();
    return names.empty() ? "" : fixture::ReadFile("/etc/space/" + names.back());
}

// xmllint --noout prints nothing and exits 0 only for a well-formed file; its error output is
// attached to a failure.
void ExpectXmllintReads(const std::string &path)
{
    fixture::RunResult lint = fixture::Run({"/usr/bin/xmllint", "--noout", path});
    EXPECT_EQ(lint.exitCode, 0) << path << ": " << lint.err;
}

class SpaceMapWrite : public ::testing::Test
{
  protected:
    // Every test starts from a fresh appliance layout with no map folder and no history folder,
    // and with the external disk port cache emptied.
    void SetUp() override
    {
        QORVExternalDiskPortCacheReset();
        fixture::LayOut(fixture::StorageAppliance());
        fixture::RemoveTree("/tmp/space");
        fixture::RemoveTree("/etc/space");
    }
    // The cache is emptied again so disks added by one test cannot affect the next.
    void TearDown() override { QORVExternalDiskPortCacheReset(); }
};

} // namespace

TEST_F(SpaceMapWrite, PoolWithTwoVolumesAndATarget)
{
    Chain chain;
    chain.Add(Pool());
    // 0 means the map, the history copy and the meta file were all written.
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_EQ(fixture::ReadFile(kMapFile), Replace(kPoolText, "%DISKS%", ""));
    // Without member lists the history copy has empty "disks" elements.
    EXPECT_EQ(History(), Replace(kPoolText, "%DISKS%", "\t\t\t\t\t\t<disks>\n\t\t\t\t\t\t</disks>\n"));
    ExpectXmllintReads(kMapFile);
    // The newest history copy, which this write has just created.
    ExpectXmllintReads("/etc/space/" + HistoryFiles().back());
}

TEST_F(SpaceMapWrite, DisksAreOnlyInTheHistoryCopy)
{
    // A default healthy disk; the expected history text shows its model QV1000DM003 and serial
    // WD-WCAV5sda.
    fixture::AddDisk(fixture::HealthyDisk("sda"));
    fixture::Disk sdb = fixture::HealthyDisk("sdb");
    sdb.model = "QV2000";
    sdb.serial = "Z9XY8";
    fixture::AddDisk(sdb);
    Chain chain;
    // The members are deliberately out of slot order: the history keeps the order given, not slot
    // order, and /dev/sdc3 has no disk behind it.
    chain.Add(Pool({{"/dev/sdb3", RAID_DISK_IN_SYNC, 1},
                    {"/dev/sda3", RAID_DISK_IN_SYNC, 0},
                    {"/dev/sdc3", RAID_DISK_IN_SYNC, 2}}));
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_EQ(fixture::ReadFile(kMapFile), Replace(kPoolText, "%DISKS%", ""));
    // sdc has no disk behind it: it is left out of the list.
    std::string disks = "\t\t\t\t\t\t<disks>\n"
                        "\t\t\t\t\t\t\t<disk status=\"normal\" dev_path=\"/dev/sdb3\" model=\"QV2000\" "
                        "serial=\"Z9XY8\" partition_version=\"0\" slot=\"1\">\n"
                        "\t\t\t\t\t\t\t</disk>\n"
                        "\t\t\t\t\t\t\t<disk status=\"normal\" dev_path=\"/dev/sda3\" model=\"QV1000DM003\" "
                        "serial=\"WD-WCAV5sda\" partition_version=\"0\" slot=\"0\">\n"
                        "\t\t\t\t\t\t\t</disk>\n"
                        "\t\t\t\t\t\t</disks>\n";
    EXPECT_EQ(History(), Replace(kPoolText, "%DISKS%", disks));
    ExpectXmllintReads("/etc/space/" + HistoryFiles().back());
}

// Without a group, only the space's first array goes into the map. A raid5 array with a spare
// member is written as "raid5+spare". A volume or target sits directly under reference with the
// space path as dev_path, and a cache or unused space gets empty device and reference elements.
TEST_F(SpaceMapWrite, SpaceWithoutGroupWritesItsFirstArrayOnly)
{
    Chain chain;
    SPACE_INFO *volume = chain.Add(MappedSpace("/dev/md2", "/volume1", SPACE_TYPE_VOLUME));
    AppendRaid(volume, MappedRaid("/dev/md2", RAID_LEVEL_RAID5, "u-md2",
                                  {{"/dev/sda3", RAID_DISK_IN_SYNC, 0}, {"/dev/sdd3", RAID_DISK_SPARE, -1}}));
    AppendRaid(volume, MappedRaid("/dev/md3", RAID_LEVEL_RAID1, "u-md3"));
    SPACE_INFO *target = chain.Add(MappedSpace("/dev/md4", "iqn.t", SPACE_TYPE_ISCSI));
    AppendRaid(target, MappedRaid("/dev/md4", RAID_LEVEL_RAID10, "u-md4"));
    chain.Add(MappedSpace("/dev/md5", "@ssd_cache:cache1", SPACE_TYPE_SSD_CACHE));
    chain.Add(MappedSpace("/dev/md6", "@unused", SPACE_TYPE_UNUSED));
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_EQ(fixture::ReadFile(kMapFile),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<spaces>\n"
              "\t<space path=\"/dev/md2\" reference=\"/volume1\" >\n"
              "\t\t<device>\n"
              "\t\t\t<raid path=\"/dev/md2\" uuid=\"u-md2\" level=\"raid5+spare\" version=\"1.2\">\n"
              "\t\t\t</raid>\n"
              "\t\t</device>\n"
              "\t\t<reference>\n"
              "\t\t\t<volume path=\"/volume1\" dev_path=\"/dev/md2\">\n"
              "\t\t\t</volume>\n"
              "\t\t</reference>\n"
              "\t</space>\n"
              "\t<space path=\"/dev/md4\" reference=\"iqn.t\" >\n"
              "\t\t<device>\n"
              "\t\t\t<raid path=\"/dev/md4\" uuid=\"u-md4\" level=\"raid10\" version=\"1.2\">\n"
              "\t\t\t</raid>\n"
              "\t\t</device>\n"
              "\t\t<reference>\n"
              "\t\t\t<iscsitrg path=\"iqn.t\" dev_path=\"/dev/md4\">\n"
              "\t\t\t</iscsitrg>\n"
              "\t\t</reference>\n"
              "\t</space>\n"
              "\t<space path=\"/dev/md5\" reference=\"@ssd_cache:cache1\" >\n"
              "\t\t<device>\n"
              "\t\t</device>\n"
              "\t\t<reference>\n"
              "\t\t</reference>\n"
              "\t</space>\n"
              "\t<space path=\"/dev/md6\" reference=\"@unused\" >\n"
              "\t\t<device>\n"
              "\t\t</device>\n"
              "\t\t<reference>\n"
              "\t\t</reference>\n"
              "\t</space>\n"
              "</spaces>\n");

    // The reader gets back what was written.
    SPACE_INFO *pRead = nullptr;
    // 4 spaces come back; "raid5+spare" reads as RAID5, the second array is gone, and the cache's
    // reference is only the part after "@ssd_cache:".
    ASSERT_EQ(QORVSpaceMapFileParse(kMapFile, &pRead), 4);
    EXPECT_EQ(pRead->pRaidList->pInfo->nLevel, RAID_LEVEL_RAID5);
    EXPECT_EQ(pRead->pRaidList->pNext, nullptr);
    EXPECT_STREQ(pRead->pNext->pNext->szReference, "cache1");
    QORVSpaceInfoFree(pRead);
}

TEST_F(SpaceMapWrite, NamesWithXmlSpecialsReadBackEqual)
{
    // A name holding all five XML specials plus markup that would close the space and open a
    // forged one if it were written unescaped.
    const std::string evil = "t&1<\"x'>\"/></reference></space><space path=\"/dev/md2\" reference=\"/volume9\">";
    Chain chain;
    SPACE_INFO *pool = chain.Add(Pool());
    // pLvList->pNext is iscsi_0, the pool's target; LVM_REFERENCE_SIZE bounds the copy.
    Copy(pool->pVgInfo->pLvList->pNext->szReference, LVM_REFERENCE_SIZE, evil);
    SPACE_INFO *target = chain.Add(MappedSpace("/dev/md3", evil, SPACE_TYPE_ISCSI));
    AppendRaid(target, MappedRaid("/dev/md3", RAID_LEVEL_RAID1, "u&<md3>"));
    fixture::Disk odd = fixture::HealthyDisk("sdb");
    odd.model = "M<&>\"'";
    fixture::AddDisk(odd);
    AppendRaid(chain.Add(MappedSpace("/dev/md4", "/volume4", SPACE_TYPE_VOLUME)),
               MappedRaid("/dev/md4", RAID_LEVEL_RAID1, "u-md4", {{"/dev/sdb4", RAID_DISK_IN_SYNC, 0}}));
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    ExpectXmllintReads(kMapFile);
    ExpectXmllintReads("/etc/space/" + HistoryFiles().back());
    // A disk model in the history copy escapes <, &, >, " and ' as entities.
    EXPECT_NE(History().find("model=\"M&lt;&amp;&gt;&quot;&apos;\""), std::string::npos);

    SPACE_INFO *pRead = nullptr;
    // 3 is the pool, the target and /dev/md4; a fourth space would mean the markup in the name had
    // opened a space of its own.
    ASSERT_EQ(QORVSpaceMapFileParse(kMapFile, &pRead), 3) << "no space was forged";
    // The target is third in the group's list on reading, after both volumes, even though Pool()
    // put it second.
    EXPECT_EQ(pRead->pVgInfo->pLvList->pNext->pNext->szReference, evil) << "volumes are read before targets";
    EXPECT_EQ(pRead->pNext->szReference, evil);
    EXPECT_EQ(pRead->pNext->nType, SPACE_TYPE_ISCSI);
    EXPECT_STREQ(pRead->pNext->pRaidList->pInfo->szUuid, "u&<md3>");
    QORVSpaceInfoFree(pRead);
}

TEST_F(SpaceMapWrite, HistoryKeepsTheNewestTwenty)
{
    fixture::MakeDirs("/etc/space", 0700);
    // Days 01 to 21 of the same month, so sorted order is oldest first; with the copy this write
    // adds there are 22 in all.
    for (int i = 0; i < 21; ++i) {
        char szName[64];
        snprintf(szName, sizeof(szName), "/etc/space/space_history_200001%02d_000000.xml", i + 1);
        fixture::WriteFile(szName, "<spaces/>\n");
    }
    fixture::WriteFile("/etc/space/other.xml", "keep\n");
    Chain chain;
    chain.Add(Pool());
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    std::vector<std::string> names = HistoryFiles();
    // 22 copies pruned to 20, plus other.xml, which pruning leaves alone.
    ASSERT_EQ(names.size(), 21u) << "20 copies and the other file";
    EXPECT_EQ(names.front(), "other.xml");
    // Days 01 and 02 were removed, so pruning goes by age and not by count alone.
    EXPECT_EQ(names[1], "space_history_20000103_000000.xml") << "the two oldest copies went";
    EXPECT_EQ(fixture::ReadFile("/etc/space/" + names.back()),
              Replace(kPoolText, "%DISKS%", "\t\t\t\t\t\t<disks>\n\t\t\t\t\t\t</disks>\n"));
    struct stat st;
    ASSERT_EQ(stat("/etc/space", &st), 0);
    // The history folder is 0700 after the write.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Each meta entry is a "[path]" line followed by desc and reuse_space_id lines. Newline, carriage
// return and tab are dropped from the values, so a description cannot start a line of its own:
// "office\n[/dev/vg9]\n\t desc" becomes "office[/dev/vg9] desc" on one line. An empty value is
// written as "".
TEST_F(SpaceMapWrite, MetaFileDropsControlCharactersAndItsFailureIsNotTheWrites)
{
    Chain chain;
    chain.Add(Pool());
    chain.Meta("/dev/vg1/volume_1", "office\n[/dev/vg9]\n\t desc=\"x\"", "reuse\r1");
    chain.Meta("/dev/md2", "", "");
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/space/space_meta.status"), "[/dev/vg1/volume_1]\n"
                                                                 "\t desc=\"office[/dev/vg9] desc=\"x\"\"\n"
                                                                 "\t reuse_space_id=\"reuse1\"\n"
                                                                 "[/dev/md2]\n"
                                                                 "\t desc=\"\"\n"
                                                                 "\t reuse_space_id=\"\"\n");

    // A meta file that cannot be written leaves the map written.
    fixture::RemoveTree("/tmp/space/space_meta.status");
    // A folder with content at the meta file's temporary name makes that write fail; the call
    // still returns 0, and no meta file appears.
    fixture::MakeDirs("/tmp/space/space_meta.status.tmp/x");
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_EQ(access("/tmp/space/space_meta.status", F_OK), -1);
}

TEST_F(SpaceMapWrite, FilesAreRootsAndNoPlantedLinkOrFolderIsWrittenThrough)
{
    Chain chain;
    chain.Add(Pool());
    // umask(022) returns the caller's previous mask, which is saved here and put back at the end
    // of this step.
    mode_t maskBefore = umask(022);
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    // umask(maskBefore) returns the mask in force after the write, which has to be the 022 set
    // before it.
    EXPECT_EQ(umask(maskBefore), 022u) << "the mask is the caller's again";
    for (const std::string &path :
         {std::string(kMapFile), std::string("/tmp/space/space_meta.status"), "/etc/space/" + HistoryFiles().back()}) {
        struct stat st;
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << path;
        EXPECT_EQ(st.st_uid, 0u) << path;
    }

    // A link planted at the temporary name is replaced, never followed.
    fixture::WriteFile("/tmp/victim", "victim\n");
    // A link at the map's temporary name, pointing at a file the write must not touch.
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/space/space_mapping.xml.tmp"), 0);
    ASSERT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "victim\n");
    EXPECT_EQ(fixture::ReadFile(kMapFile), Replace(kPoolText, "%DISKS%", ""));

    // A "/tmp/space" someone else owns that holds something is refused; a
    // link there is replaced by a folder of root's, never written through.
    ASSERT_EQ(chown("/tmp/space", 1000, 1000), 0);
    EXPECT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), -1);
    fixture::RemoveTree("/tmp/space");
    fixture::MakeDirs("/tmp/elsewhere");
    // Now /tmp/space is a link to another folder; the write succeeds, and that folder stays empty.
    ASSERT_EQ(symlink("/tmp/elsewhere", "/tmp/space"), 0);
    EXPECT_EQ(QORVSpaceMapFileWrite(chain.p, chain.meta), 0);
    EXPECT_TRUE(ListDir("/tmp/elsewhere").empty());
    struct stat st;
    ASSERT_EQ(lstat("/tmp/space", &st), 0);
    // lstat looks at /tmp/space itself: it has to be a real folder owned by root with mode 0755.
    EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 07777) == 0755);
}
