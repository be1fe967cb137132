// iSCSI configuration files: the loader's filters over one fixture of
// targets, LUNs, mappings and access lists, its relations, the writers of
// single sections and the values they refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_iscsi.h"

namespace
{

// The appliance has the folder; the writers create only the files.
void ConfDir()
{
    // Creates any missing parents and succeeds quietly when the folder already exists, so each
    // writer test can call it first without checking.
    std::filesystem::create_directories(ISCSI_CONF_DIR);
}

// Builds one target section with tab-indented keys; the user name and password come from the tid,
// so tid 3 gives "u3" and "p3", which RecordsAndRelations reads back.
std::string Target(int tid, const char *name, const char *iqn, const char *authen, const char *mutual,
                   const char *bkp = nullptr)
{
    std::string s = "[iSCSI_T" + std::to_string(tid) + "]\n\ttid=" + std::to_string(tid) + "\n\tname=" + name +
                    "\n\tiqn=" + iqn + "\n\tenabled=Yes\n\tauthen=" + authen + "\n\tusername=u" + std::to_string(tid) +
                    "\n\tpassword=p" + std::to_string(tid) + "\n\tmutual=" + mutual +
                    "\n\tmutual_username=mu\n\tmutual_password=mp\n\thdr_chksum=no\n\tdata_chksum=yes\n"
                    "\tsend_seg_bytes=262144\n\trecv_seg_bytes=131072\n";
    // The bkp_obj key appears only when asked for, so targets 1 and 4 have no such key at all,
    // while target 3 has bkp_obj=0 and target 2 has bkp_obj=1.
    if (bkp) {
        s += std::string("\tbkp_obj=") + bkp + "\n";
    }
    return s;
}

// The size is written as 18446744073709551615, the largest unsigned 64-bit value, so the read-back
// check on ullSize shows the loader keeps all 64 bits.
std::string Lun(int lid, const char *name, const char *root, const char *bkp = nullptr)
{
    std::string s = "[iSCSI_L" + std::to_string(lid) + "]\n\tlid=" + std::to_string(lid) + "\n\tname=" + name +
                    "\n\trootpath=" + root + "\n\tbytes=18446744073709551615\n\tpre_alloc=YES\n";
    if (bkp) {
        s += std::string("\tbkp_obj=") + bkp + "\n";
    }
    return s;
}

// The section name carries both ids: Mapping(3, 9, 3) gives "[iSCSI_MAP_T3_L9]" with tid=3, lid=9
// and lun=3.
std::string Mapping(int tid, int lid, int lun)
{
    return "[iSCSI_MAP_T" + std::to_string(tid) + "_L" + std::to_string(lid) + "]\n\ttid=" + std::to_string(tid) +
           "\n\tlid=" + std::to_string(lid) + "\n\tlun=" + std::to_string(lun) + "\n";
}

// Targets 1-4 (2 a backup object, 4 unmapped), LUNs 1-4 (2 a backup
// object, 4 unmapped), and a mapping to LUN 9 that does not exist.
void LayOutConfiguration()
{
    // The authen values "no", "yes", "Yes" and "NO" vary in case on purpose; RecordsAndRelations
    // expects "NO" on target 4 to read as no authentication.
    fixture::WriteFile(ISCSI_TARGET_CONF,
                       Target(1, "alpha", "iqn.a", "no", "no") + Target(2, "beta", "iqn.b", "yes", "no", "1") +
                           Target(3, "gamma", "iqn.c", "Yes", "yes", "0") + Target(4, "delta", "iqn.d", "NO", "yes"),
                       0600);
    // LUN 3 has an empty root path, which RecordsAndRelations expects to load as a block device
    // rather than fail.
    fixture::WriteFile(ISCSI_LUN_CONF, Lun(1, "l1", "/volume/v1/l1.img") + Lun(2, "l2", "/dev/sdb", "1") +
                                           Lun(3, "l3", "") + Lun(4, "l4", "/volume/v1/l4.img"));
    // The last mapping points at LUN 9, which has no section, so it tests a mapping whose LUN does
    // not resolve.
    fixture::WriteFile(ISCSI_MAPPING_CONF, Mapping(1, 1, 0) + Mapping(2, 2, 1) + Mapping(3, 3, 2) + Mapping(3, 9, 3));
    // Sections for tid 3 and tid 30 sit side by side so that removing tid 3's access lists can be
    // checked to leave tid 30's alone.
    fixture::WriteFile(ISCSI_ACL_CONF, "[iSCSI_ACL_T3_iqn.x]\n\tauthority=3\n[iSCSI_ACL_T30_x]\n\tauthority=1\n"
                                       "[iSCSI_ACL_T1_iqn.y]\n\tauthority=0\n");
}

// Collects at most count records from a circular, doubly linked list starting at head, in list
// order; an empty list has a null head and yields an empty vector.
template <typename T> std::vector<T *> Items(T *head, int count)
{
    std::vector<T *> v;
    T *rec = head;
    for (int i = 0; rec && i < count; i++, rec = rec->pNext) {
        v.push_back(rec);
    }
    // Stepping count times must land on head again, so a count that disagrees with the ring's
    // length (other than by whole laps) or a list ended by nullptr fails here.
    EXPECT_EQ(rec, head) << "the list is circular";
    // The guard keeps v.back() from running on an empty vector, since a null head means nothing
    // was collected.
    if (head) {
        EXPECT_EQ(head->pPrev, v.back());
    }
    return v;
}

// Ids are kept in list order, so the expectations below check the order the loader produces, not
// just which records it returns.
std::vector<int> Tids(const ISCSI_CONF &c)
{
    std::vector<int> v;
    for (auto *t : Items(c.pTargetList, c.nTargetCount)) {
        v.push_back(t->tid);
    }
    return v;
}

std::vector<int> Lids(const ISCSI_CONF &c)
{
    std::vector<int> v;
    for (auto *l : Items(c.pLunList, c.nLunCount)) {
        v.push_back(l->lid);
    }
    return v;
}

// Each mapping becomes its (tid, lid) pair, which is enough to tell the four fixture mappings
// apart.
std::vector<std::pair<int, int>> Maps(const ISCSI_CONF &c)
{
    std::vector<std::pair<int, int>> v;
    for (auto *m : Items(c.pMappingList, c.nMappingCount)) {
        v.emplace_back(m->tid, m->lid);
    }
    return v;
}

// Every row loads the same fixture through a different filter. The first row drops backup objects
// 2 but keeps all four mappings; the second also drops the unmapped target and LUN 4 and the
// mappings that touch a backup object or a missing LUN.
TEST(iSCSIConfGet, FilterFlagsOverOneConfiguration)
{
    LayOutConfiguration();
    // With these lists, one row returns exactly targets 2 and 4. Adding tid 1 narrows the result
    // to {1}. A list flag with no list returns all four targets, including backup target 2.
    static const int rgTid[] = {2, 4};
    static const int rgLid[] = {1, 4};
    // The rows show that a name filter compares the name key and not the section name ("T1" finds
    // nothing), that a backup target can be found by IQN, and that a mapping filter by tid keeps
    // the mapping to the missing LUN 9.
    const struct {
        int flags, tid, lid, lun;
        const char *root, *tname, *lname, *iqn;
        const int *tids;
        int nTid;
        const int *lids;
        int nLid;
        std::vector<int> expTids, expLids;
        std::vector<std::pair<int, int>> expMaps;
    } cases[] = {
        {0x7000,
         0,
         0,
         0,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         nullptr,
         0,
         nullptr,
         0,
         {1, 3, 4},
         {1, 3, 4},
         {{1, 1}, {2, 2}, {3, 3}, {3, 9}}},
        {0x7200, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {1, 3}, {1, 3}, {{1, 1}, {3, 3}}},
        {0x7200 | 0x1, 3, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {3}, {3}, {{3, 3}}},
        {0x1001, 3, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {3}, {}, {}},
        {0x1004, 0, 0, 0, nullptr, "gamma", nullptr, nullptr, nullptr, 0, nullptr, 0, {3}, {}, {}},
        {0x1004, 0, 0, 0, nullptr, "T1", nullptr, nullptr, nullptr, 0, nullptr, 0, {}, {}, {}},
        {0x1008, 0, 0, 0, nullptr, nullptr, nullptr, "iqn.b", nullptr, 0, nullptr, 0, {2}, {}, {}},
        {0x1100, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, rgTid, 2, nullptr, 0, {2, 4}, {}, {}},
        {0x1101, 1, 0, 0, nullptr, nullptr, nullptr, nullptr, rgTid, 2, nullptr, 0, {1}, {}, {}},
        {0x1100, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {1, 2, 3, 4}, {}, {}},
        {0x2002, 0, 0, 0, "/dev/sdb", nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {}, {2}, {}},
        {0x2010, 0, 0, 0, nullptr, nullptr, "l4", nullptr, nullptr, 0, nullptr, 0, {}, {4}, {}},
        {0x2020, 0, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {}, {3}, {}},
        {0x2082, 0, 0, 0, "/dev/sdb", nullptr, nullptr, nullptr, nullptr, 0, rgLid, 2, {}, {1, 4}, {}},
        {0x20A0, 0, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, rgLid, 2, {}, {3}, {}},
        {0x4001, 3, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {}, {}, {{3, 3}, {3, 9}}},
        {0x4040, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {}, {}, {{2, 2}}},
        {0x4020, 0, 2, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, {}, {}, {{2, 2}}},
    };
    for (const auto &c : cases) {
        // The braces fill ISCSI_FILTER in its declaration order, which puts both list pointers
        // before both counts, unlike the rows. Reordering either one silently mixes up the fields.
        ISCSI_FILTER f = {c.flags, c.tid, c.lid,  c.lun,  c.root, c.tname,
                          c.lname, c.iqn, c.tids, c.lids, c.nTid, c.nLid};
        ISCSI_CONF conf = {};
        // ASSERT stops the whole test at the first failing load; the hex flags in the message
        // identify the row.
        ASSERT_EQ(QORViSCSIConfGet(&f, &conf), 0) << std::hex << c.flags;
        EXPECT_EQ(Tids(conf), c.expTids) << std::hex << "flags 0x" << c.flags;
        EXPECT_EQ(Lids(conf), c.expLids) << std::hex << "flags 0x" << c.flags;
        EXPECT_EQ(Maps(conf), c.expMaps) << std::hex << "flags 0x" << c.flags;
        QORViSCSIConfFree(&conf);
        // Freeing must reset the counts as well as release the lists, so that a reused ISCSI_CONF
        // never reports stale records.
        EXPECT_EQ(conf.nTargetCount + conf.nLunCount + conf.nMappingCount, 0);
    }
}

TEST(iSCSIConfGet, RecordsAndRelations)
{
    LayOutConfiguration();
    ISCSI_FILTER f = {};
    f.iFlags = 0x7000;
    ISCSI_CONF conf = {};
    ASSERT_EQ(QORViSCSIConfGet(&f, &conf), 0);
    // With this filter the targets come back as 1, 3 and 4, in file order, so the three names
    // below follow that order.
    auto targets = Items(conf.pTargetList, conf.nTargetCount);
    ASSERT_EQ(targets.size(), 3u);
    const ISCSI_TARGET *t1 = targets[0], *t3 = targets[1], *t4 = targets[2];
    EXPECT_STREQ(t1->szName, "alpha");
    EXPECT_STREQ(t1->szIQN, "iqn.a");
    EXPECT_EQ(t1->iAuthType, ISCSI_AUTH_NONE);
    // Target 1 has authen=no, so its username key is ignored and szUser stays empty even though
    // the file has "u1".
    EXPECT_STREQ(t1->szUser, "") << "not taken without authentication";
    EXPECT_EQ(t1->blEnabled, 1);
    EXPECT_EQ(t1->blEnabledLoaded, 1);
    EXPECT_EQ(t1->blHdrDigest, 0);
    EXPECT_EQ(t1->blDataDigest, 1);
    EXPECT_EQ(t1->nSendSegBytes, 262144);
    EXPECT_EQ(t1->nRecvSegBytes, 131072);
    // The fixture has no max_sessions key, so the value 1 here is what the loader fills in when
    // that key is absent.
    EXPECT_EQ(t1->nMaxSessions, 1);
    EXPECT_EQ(t3->iAuthType, ISCSI_AUTH_MUTUAL_CHAP);
    EXPECT_STREQ(t3->szUser, "u3");
    EXPECT_STREQ(t3->szPassword, "p3");
    EXPECT_STREQ(t3->szMutualUser, "mu");
    EXPECT_STREQ(t3->szMutualPassword, "mp");
    EXPECT_EQ(t4->iAuthType, ISCSI_AUTH_NONE) << "\"NO\" in any case";
    auto luns = Items(conf.pLunList, conf.nLunCount);
    ASSERT_EQ(luns.size(), 3u);
    EXPECT_EQ(luns[0]->iDevType, ISCSI_DEV_FILE);
    EXPECT_EQ(luns[0]->ullSize, 18446744073709551615ull);
    EXPECT_EQ(luns[0]->blPreAlloc, 1);
    EXPECT_STREQ(luns[0]->szRootPath, "/volume/v1/l1.img");
    // luns[1] is LUN 3, because backup LUN 2 is filtered out; its empty root path gives a block
    // device type.
    EXPECT_EQ(luns[1]->iDevType, ISCSI_DEV_BLOCK) << "an empty root path";
    auto maps = Items(conf.pMappingList, conf.nMappingCount);
    ASSERT_EQ(maps.size(), 4u);
    // Mappings point into the same target and LUN lists the load returned, so pointer equality is
    // the check.
    EXPECT_EQ(maps[0]->pTarget, t1);
    EXPECT_EQ(maps[0]->pLun, luns[0]);
    // A mapping whose target or LUN was filtered out or is missing is still returned, with that
    // pointer null and its lun number kept.
    EXPECT_EQ(maps[1]->pTarget, nullptr) << "target 2 is a backup object";
    EXPECT_EQ(maps[3]->pLun, nullptr) << "no LUN 9";
    EXPECT_EQ(maps[3]->lun, 3);
    QORViSCSIConfFree(&conf);
    // Clearing the code first shows that Free(nullptr) itself sets ERR_BAD_PARAMETER.
    QLIBCErrSetCode(0);
    QORViSCSIConfFree(nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORViSCSIConfGet(nullptr, &conf), -1);
    EXPECT_EQ(QORViSCSIConfGet(&f, nullptr), -1);
}

// This test lays out no fixture, so it relies on no configuration files being present; a load over
// absent files succeeds and is empty.
TEST(iSCSIConfGet, MissingFilesContributeNothing)
{
    ISCSI_FILTER f = {};
    f.iFlags = 0x7200;
    ISCSI_CONF conf = {};
    EXPECT_EQ(QORViSCSIConfGet(&f, &conf), 0);
    EXPECT_EQ(conf.nTargetCount + conf.nLunCount + conf.nMappingCount, 0);
    // A directory at the LUN file's path is skipped like a missing file: the load still returns 0
    // with no LUNs.
    mkdir(ISCSI_LUN_CONF, 0755); // not a regular file
    EXPECT_EQ(QORViSCSIConfGet(&f, &conf), 0);
    EXPECT_EQ(conf.nLunCount, 0);
}

// Each row spoils one file of the fixture. The load must then return -1, set the given error code,
// leave the lists null and the counts zero, and log the given line.
TEST(iSCSIConfGet, BadSectionsFailTheWholeLoad)
{
    const struct {
        const char *file;
        std::string content;
        int code;
        const char *log;
    } cases[] = {
        {ISCSI_LUN_CONF, Lun(1, "l1", "/volume/a") + Lun(2, "x", "/tmp/x"), ERR_BAD_FORMAT,
         "unknown device type: [/tmp/x]"},
        {ISCSI_TARGET_CONF,
         "[iSCSI_T5]\n\ttid=5\n\tname=n\n\tiqn=i\n\tenabled=no\n\tauthen=no\n\tusername=\n"
         "\tpassword=\n\tmutual=no\n\tmutual_username=\n\thdr_chksum=no\n\tdata_chksum=no\n"
         "\tsend_seg_bytes=1\n\trecv_seg_bytes=1\n",
         ERR_NOT_FOUND, "Failed to get mutual_password in /usr/qorv/etc/iscsi_target.conf"},
        // A cut secret would silently differ from what the initiator sends.
        {ISCSI_TARGET_CONF, Target(1, "a", "iqn", "yes", "no") + "\tpassword=" + std::string(64, 'p') + "\n",
         ERR_BAD_FORMAT, "Failed to create target structure, tid:1"},
        {ISCSI_TARGET_CONF, Target(1, std::string(256, 'n').c_str(), "iqn", "no", "no"), ERR_BAD_FORMAT,
         "Value of name too long"},
        {ISCSI_MAPPING_CONF, "[iSCSI_MAP_T1_L1]\n\ttid=1\n\tlid=1\n", ERR_NOT_FOUND,
         "Failed to get lun in /usr/qorv/etc/iscsi_mapping.conf"},
    };
    for (const auto &c : cases) {
        // The fixture is laid out again for each row so that the previous row's broken file does
        // not carry over.
        LayOutConfiguration();
        fixture::WriteFile(c.file, c.content);
        ISCSI_FILTER f = {};
        f.iFlags = 0x7000;
        ISCSI_CONF conf = {};
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORViSCSIConfGet(&f, &conf), -1) << c.log;
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.log;
        EXPECT_EQ(conf.nTargetCount + conf.nLunCount + conf.nMappingCount, 0) << c.log;
        EXPECT_EQ(conf.pTargetList, nullptr);
        EXPECT_EQ(conf.pLunList, nullptr);
        EXPECT_TRUE(fixture::SyslogHas(c.log)) << c.log;
    }
}

// Only sections for exactly tid 3 go, so the "T30" section is proof that the tid is not matched as
// a prefix.
TEST(iSCSIConfTargetACLsRemove, OnlyTheTargetsSections)
{
    LayOutConfiguration();
    ASSERT_EQ(QORViSCSIConfTargetACLsRemove(3), 0);
    EXPECT_EQ(fixture::ReadFile(ISCSI_ACL_CONF),
              "[iSCSI_ACL_T30_x]\n\tauthority=1\n[iSCSI_ACL_T1_iqn.y]\n\tauthority=0\n");
    // Tids 0 and 257 are both refused; the error code is checked only after the second call.
    EXPECT_EQ(QORViSCSIConfTargetACLsRemove(0), -1);
    EXPECT_EQ(QORViSCSIConfTargetACLsRemove(257), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A section whose name cannot be split into a tid and an IQN makes the whole removal fail and
    // be logged.
    fixture::WriteFile(ISCSI_ACL_CONF, "[iSCSI_ACL_T30_x]\n\tauthority=1\n[other]\n");
    EXPECT_EQ(QORViSCSIConfTargetACLsRemove(30), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get tid and InitiatorIQN form other"));
    // A missing file counts as success, since there is nothing to remove.
    unlink(ISCSI_ACL_CONF);
    EXPECT_EQ(QORViSCSIConfTargetACLsRemove(30), 0) << "no file, nothing to remove";
}

// Fills every field the target writer stores, with values that differ from the loader's defaults
// (nMaxSessions -1, blBackup 1), so a field that is not written shows up on read-back.
ISCSI_TARGET MakeTarget(int tid, const char *name, int auth)
{
    ISCSI_TARGET t = {};
    t.tid = tid;
    t.blEnabled = 1;
    t.blDataDigest = 1;
    t.blBackup = 1;
    strcpy(t.szName, name);
    strcpy(t.szIQN, "iqn.2004-04.com.qorv:store:iscsi.t");
    t.nRecvSegBytes = 262144;
    t.nSendSegBytes = 65536;
    t.nMaxSessions = -1;
    t.iAuthType = auth;
    strcpy(t.szUser, "user");
    strcpy(t.szPassword, "secret123456");
    strcpy(t.szMutualUser, "muser");
    strcpy(t.szMutualPassword, "msecret12345");
    return t;
}

TEST(iSCSIConfTargetAdd, WrittenReadBackAndReplacedKeepingOtherKeys)
{
    ConfDir();
    // Auth types 0, 1 and 2 are each written to a fresh file and read back whole; the file must be
    // created with mode 0600.
    for (int auth : {0, 1, 2}) {
        unlink(ISCSI_TARGET_CONF);
        ISCSI_TARGET t = MakeTarget(7, "Target", auth);
        ASSERT_EQ(QORViSCSIConfTargetAdd(&t), 0);
        struct stat st;
        ASSERT_EQ(stat(ISCSI_TARGET_CONF, &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "CHAP secrets in clear";
        ISCSI_FILTER f = {};
        // This filter returns the target even though blBackup is 1, which lets the backup flag be
        // read back.
        f.iFlags = 0x1000;
        ISCSI_CONF conf = {};
        ASSERT_EQ(QORViSCSIConfGet(&f, &conf), 0);
        ASSERT_EQ(conf.nTargetCount, 1);
        const ISCSI_TARGET *r = conf.pTargetList;
        EXPECT_EQ(r->tid, 7);
        EXPECT_STREQ(r->szName, "Target");
        EXPECT_STREQ(r->szIQN, t.szIQN);
        EXPECT_EQ(r->iAuthType, auth);
        EXPECT_EQ(r->blEnabled, 1);
        EXPECT_EQ(r->blHdrDigest, 0);
        EXPECT_EQ(r->blDataDigest, 1);
        EXPECT_EQ(r->blBackup, 1);
        EXPECT_EQ(r->nRecvSegBytes, 262144);
        EXPECT_EQ(r->nSendSegBytes, 65536);
        EXPECT_EQ(r->nMaxSessions, -1);
        // Secrets are compared only for the auth types that use them, since the loader skips them
        // otherwise.
        if (auth > 0) {
            EXPECT_STREQ(r->szPassword, "secret123456");
        }
        if (auth > 1) {
            EXPECT_STREQ(r->szMutualPassword, "msecret12345");
        }
        QORViSCSIConfFree(&conf);
    }
    // Replacing keeps a key the writer does not set, and the file's mode.
    fixture::WriteFile(ISCSI_TARGET_CONF, "[iSCSI_T7]\n\tcustom=kept\n\tname=old\n", 0600);
    ISCSI_TARGET t = MakeTarget(7, "new", 0);
    ASSERT_EQ(QORViSCSIConfTargetAdd(&t), 0);
    std::string text = fixture::ReadFile(ISCSI_TARGET_CONF);
    EXPECT_NE(text.find("\tcustom=kept\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tname=new\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    // Name lookup compares bytes exactly, so "New" is not found, and a null name returns -1.
    EXPECT_EQ(QORViSCSIIsTargetNameExist("new"), 1);
    EXPECT_EQ(QORViSCSIIsTargetNameExist("New"), 0) << "byte for byte";
    EXPECT_EQ(QORViSCSIIsTargetNameExist(nullptr), -1);
}

TEST(iSCSIConfTargetAdd, RefusesValuesThatChangeTheFile)
{
    // The file starts empty with mode 0600, so the final check can show that no refused call wrote
    // anything.
    fixture::WriteFile(ISCSI_TARGET_CONF, "", 0600);
    const struct {
        const char *what;
        void (*spoil)(ISCSI_TARGET &);
    } cases[] = {
        {"auth 3", [](ISCSI_TARGET &t) { t.iAuthType = 3; }},
        {"auth -1", [](ISCSI_TARGET &t) { t.iAuthType = -1; }},
        {"name LF", [](ISCSI_TARGET &t) { strcpy(t.szName, "a\n[iSCSI_T9]"); }},
        {"iqn CR", [](ISCSI_TARGET &t) { strcpy(t.szIQN, "iqn\r"); }},
        {"user tab", [](ISCSI_TARGET &t) { strcpy(t.szUser, "u\tx"); }},
        {"secret LF", [](ISCSI_TARGET &t) { strcpy(t.szPassword, "p\nauthen=no"); }},
        {"mutual secret", [](ISCSI_TARGET &t) { strcpy(t.szMutualPassword, "\x1b"); }},
        {"unterminated", [](ISCSI_TARGET &t) { memset(t.szUser, 'u', sizeof(t.szUser)); }},
    };
    for (const auto &c : cases) {
        // Auth type 2 puts the user name and both secrets in play, so each spoiled field is one
        // the writer would really write.
        ISCSI_TARGET t = MakeTarget(1, "ok", 2);
        c.spoil(t);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORViSCSIConfTargetAdd(&t), -1) << c.what;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << c.what;
    }
    EXPECT_EQ(fixture::ReadFile(ISCSI_TARGET_CONF), "");
    EXPECT_EQ(QORViSCSIConfTargetAdd(nullptr), -1);
}

TEST(iSCSIConfWriters, LunMappingAclAddAndRemove)
{
    ConfDir();
    ISCSI_LUN l = {};
    l.lid = 5;
    l.blPreAlloc = 1;
    l.blVAAI = 1;
    // 1 << 40 is 1099511627776 bytes, a value above 32 bits that must survive the write and the
    // load.
    l.ullSize = 1ull << 40;
    strcpy(l.szName, "lun5");
    strcpy(l.szRootPath, "/volume/v1/.@iscsi/lun5.img");
    ASSERT_EQ(QORViSCSIConfLunAdd(&l), 0);
    // The second call for the same tid and lid replaces the lun 0 entry with lun 4, so exactly one
    // mapping remains.
    ASSERT_EQ(QORViSCSIConfMappingAdd(2, 5, 0), 0) << "the first mapping creates the file";
    ASSERT_EQ(QORViSCSIConfMappingAdd(2, 5, 4), 0) << "replaced";
    ISCSI_TARGET t = MakeTarget(2, "t2", 1);
    ASSERT_EQ(QORViSCSIConfTargetAdd(&t), 0);
    ISCSI_FILTER f = {};
    f.iFlags = 0x7000;
    ISCSI_CONF conf = {};
    ASSERT_EQ(QORViSCSIConfGet(&f, &conf), 0);
    ASSERT_EQ(conf.nLunCount, 1);
    EXPECT_EQ(conf.pLunList->ullSize, 1ull << 40);
    EXPECT_EQ(conf.pLunList->blVAAI, 1);
    EXPECT_EQ(conf.pLunList->iDevType, ISCSI_DEV_FILE);
    ASSERT_EQ(conf.nMappingCount, 1);
    EXPECT_EQ(conf.pMappingList->lun, 4);
    EXPECT_EQ(conf.pMappingList->pLun, conf.pLunList);
    EXPECT_EQ(conf.pMappingList->pTarget, conf.pTargetList);
    QORViSCSIConfFree(&conf);

    // Each triple is refused with ERR_BAD_PARAMETER: lun 256, tid 0, lid 1025, tid 257, lid 0 and
    // lun -1.
    for (auto args : {std::vector<int>{2, 5, 256}, {0, 5, 0}, {2, 1025, 0}, {257, 1, 0}, {2, 0, 0}, {2, 5, -1}}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORViSCSIConfMappingAdd(args[0], args[1], args[2]), -1);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    ASSERT_EQ(QORViSCSIConfACLAdd(2, "iqn.1991-05.com.host:a", 3), 0);
    ASSERT_EQ(QORViSCSIConfACLAdd(2, "iqn.1991-05.com.host:b", 0), 0);
    // "]" would end the section name early, "=" and a newline would break a line, and an empty IQN
    // leaves no name; each is refused by both add and remove.
    for (const char *bad : {"a]b", "a=b", "a\nb", ""}) {
        EXPECT_EQ(QORViSCSIConfACLAdd(2, bad, 1), -1) << bad;
        EXPECT_EQ(QORViSCSIConfACLRemove(2, bad), -1) << bad;
    }
    EXPECT_EQ(QORViSCSIConfACLAdd(2, "iqn.x", 4), -1) << "authority 4";
    // 280 characters of IQN make the section name too long, and the call is refused.
    EXPECT_EQ(QORViSCSIConfACLAdd(2, std::string(280, 'i').c_str(), 1), -1) << "section name too long";
    ASSERT_EQ(QORViSCSIConfACLRemove(2, "iqn.1991-05.com.host:b"), 0);
    // Each writer puts a blank line before a new section, which is why the expected text starts
    // with "\n".
    EXPECT_EQ(fixture::ReadFile(ISCSI_ACL_CONF), "\n[iSCSI_ACL_T2_iqn.1991-05.com.host:a]\n\tauthority=3\n");
    // Removing the target also strips every iSCSI_ACL_T2_ section from the access-list file.
    ASSERT_EQ(QORViSCSIConfTargetRemove(&t), 0);
    EXPECT_EQ(fixture::ReadFile(ISCSI_ACL_CONF).find("iSCSI_ACL_T2_"), std::string::npos)
        << "a target's access lists go with it";
    EXPECT_EQ(QORViSCSIConfLunRemove(&l), 0);
    // Removing a section that is already gone, or from a file that is absent, still returns 0;
    // only a null LUN is refused.
    EXPECT_EQ(QORViSCSIConfLunRemove(&l), 0) << "a missing section is no failure";
    unlink(ISCSI_LUN_CONF);
    EXPECT_EQ(QORViSCSIConfLunRemove(&l), 0) << "nor a missing file";
    EXPECT_EQ(QORViSCSIConfLunRemove(nullptr), -1);
}

// Each file is compared byte for byte, so the order of keys the writers emit is pinned as well as
// the values; a zeroed ISCSI_LUN writes pre_alloc=no, vaai_support=no and bkp_obj=0.
TEST(iSCSIConfWriters, GoldenWrittenForms)
{
    ConfDir();
    ISCSI_TARGET t = MakeTarget(1, "t1", 2);
    ASSERT_EQ(QORViSCSIConfTargetAdd(&t), 0);
    ISCSI_LUN l = {};
    l.lid = 1;
    l.ullSize = 1024;
    strcpy(l.szName, "l1");
    strcpy(l.szRootPath, "/dev/sdc");
    ASSERT_EQ(QORViSCSIConfLunAdd(&l), 0);
    ASSERT_EQ(QORViSCSIConfMappingAdd(1, 1, 0), 0);
    ASSERT_EQ(QORViSCSIConfACLAdd(1, "iqn.x", 2), 0);
    // The target daemon reads these files: a tab, key=value, no quotes.
    EXPECT_EQ(fixture::ReadFile(ISCSI_TARGET_CONF),
              "\n[iSCSI_T1]\n\tauthen=yes\n\tmax_sessions=-1\n\ttid=1\n"
              "\tdata_chksum=yes\n\trecv_seg_bytes=262144\n\tenabled=yes\n"
              "\tmutual_password=msecret12345\n\tusername=user\n\tmutual=yes\n"
              "\tiqn=iqn.2004-04.com.qorv:store:iscsi.t\n\tmutual_username=muser\n"
              "\tname=t1\n\thdr_chksum=no\n\tsend_seg_bytes=65536\n\tbkp_obj=1\n"
              "\tpassword=secret123456\n");
    EXPECT_EQ(fixture::ReadFile(ISCSI_LUN_CONF), "\n[iSCSI_L1]\n\tlid=1\n\tpre_alloc=no\n\trootpath=/dev/sdc\n"
                                                 "\tbytes=1024\n\tname=l1\n\tvaai_support=no\n\tbkp_obj=0\n");
    EXPECT_EQ(fixture::ReadFile(ISCSI_MAPPING_CONF), "\n[iSCSI_MAP_T1_L1]\n\tlid=1\n\ttid=1\n\tlun=0\n");
    EXPECT_EQ(fixture::ReadFile(ISCSI_ACL_CONF), "\n[iSCSI_ACL_T1_iqn.x]\n\tauthority=2\n");
}

} // namespace
