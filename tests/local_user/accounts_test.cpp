// The accounts' names in "/tmp" and in the homes share against what a local
// user plants there: the user and group databases (live parts and a
// rebuild's parts), the administrator cache, the domain fetch markers, the
// web file manager's cache folder and a renamed user's home folder; and the
// files of password hashes, which stay private whatever mode they had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bdb_helpers.h"
#include "fixture.h"
#include "fixture_accountdb.h"
#include "fixture_accounts.h"
#include "fixture_domain.h"
#include "fixture_groups.h"
#include "fixture_plant.h"
#include "fixture_share.h"
#include "qlib_mresult.h"
#include "qorv_domainlist.h"
#include "qorv_group.h"
#include "qorv_share.h"
#include "qorv_user.h"

namespace
{

constexpr const char *kUserSuffixes[] = {".name.2668", ".misc.2668", ".shadow.2668",
                                         ".smb.2668",  ".uid.2668",  ".appprivilege.2668"};
constexpr const char *kGroupSuffixes[] = {".name.2668", ".id.2668", ".desc.2668"};
constexpr const char kHomes[] = "/var/services/homes";

// "" when every part at the prefix is a file of root's with one link and
// mode 0600, else what is wrong.
template <size_t N> std::string LiveParts(const std::string &prefix, const char *const (&suffixes)[N])
{
    std::string problem;
    for (const char *szSuffix : suffixes) {
        struct stat st;
        std::string path = prefix + szSuffix;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_nlink != 1 ||
            (st.st_mode & 07777) != 0600) {
            problem += path + " is not a private file of root's; ";
        }
    }
    return problem;
}

// "" when the live user database opens and knows alice.
std::string UserDbAnswers()
{
    PQORVUSERDB pDb = QORVUserDBOpen();
    if (!pDb) {
        return "the user database did not open";
    }
    int found = QORVUserDBCheckExists(pDb, "ALICE", 5, nullptr, 0);
    QORVUserDBClose(pDb);
    return found == 1 ? LiveParts("/tmp/.db.user", kUserSuffixes) : "alice is not in the user database";
}

std::string GroupDbAnswers()
{
    PQORVGROUPDB pDb = QORVGroupDBOpen();
    if (!pDb) {
        return "the group database did not open";
    }
    int found = QORVGroupDBCheckExists(pDb, "ADMINISTRATORS", 14, nullptr, 0);
    QORVGroupDBClose(pDb);
    return found == 1 ? LiveParts("/tmp/.db.group", kGroupSuffixes) : "administrators is not in the group database";
}

} // namespace

TEST(PlantedAccountNames, TheUserDatabaseOpensOnlyPartsOfRoots)
{
    for (const char *szSuffix : {".name.2668", ".uid.2668"}) {
        fixture::PlantCase c;
        c.writer = "QORVUserDBOpen";
        c.name = std::string("/tmp/.db.user") + szSuffix;
        c.setUp = [] { fixture::LayOutDefaultAccounts(); };
        std::string problem;
        c.call = [&] {
            problem = UserDbAnswers();
            return problem.empty();
        };
        c.check = [&](fixture::Plant, bool) { return problem; };
        fixture::RunPlantCase(c);
    }
}

TEST(PlantedAccountNames, AUsersDatabaseAtTheLiveNamesIsNeverTheCache)
{
    // Parts as the build makes them, with one more user, and given to the
    // local user: a cache it could answer every lookup from.
    fixture::LayOutDefaultAccounts();
    PQORVUSERDB pDb = QORVUserDBOpen();
    ASSERT_NE(pDb, nullptr);
    QORVUserDBClose(pDb);
    PQLIBBDB pName = QLIBCBdbOpen("/tmp/.db.user.name.2668", O_RDWR, 0);
    ASSERT_NE(pName, nullptr);
    ASSERT_EQ(bdbtest::Set(pName, std::string("MALLORY\0", 8), std::string("mallory:x:0:0::/:/bin/sh\0", 25)), 0);
    ASSERT_EQ(QLIBCBdbClose(pName), 0);
    for (const char *szSuffix : kUserSuffixes) {
        std::string path = std::string("/tmp/.db.user") + szSuffix;
        ASSERT_EQ(chown(path.c_str(), fixture::kLocalUser, fixture::kLocalGroup), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }

    pDb = QORVUserDBOpen();
    ASSERT_NE(pDb, nullptr);
    EXPECT_EQ(QORVUserDBCheckExists(pDb, "MALLORY", 7, nullptr, 0), 0) << "the local user's parts answered";
    EXPECT_EQ(QORVUserDBCheckExists(pDb, "ALICE", 5, nullptr, 0), 1);
    QORVUserDBClose(pDb);
    EXPECT_EQ(LiveParts("/tmp/.db.user", kUserSuffixes), "");
}

TEST(PlantedAccountNames, TheUserRebuildWritesOnlyPartsOfItsOwn)
{
    // The rebuild of this process builds under its process id: what a
    // user left there, as for a process of the same id that died, is
    // neither followed nor taken for built.
    for (const char *szSuffix : {".name.2668", ".shadow.2668"}) {
        fixture::PlantCase c;
        c.writer = "QORVUserDBRebuild";
        c.name = "/tmp/.db.user.tmp." + std::to_string(getpid()) + szSuffix;
        c.setUp = [] { fixture::LayOutDefaultAccounts(); };
        c.leavesRootFile = false;
        std::string problem;
        c.call = [&] {
            problem = QORVUserDBRebuild() == 0 ? UserDbAnswers() : "the rebuild failed";
            return problem.empty();
        };
        c.check = [&](fixture::Plant, bool) -> std::string {
            return fixture::Exists(c.name) ? problem + c.name + " is left behind" : problem;
        };
        fixture::RunPlantCase(c);
    }
}

TEST(PlantedAccountNames, TheGroupDatabaseOpensAndRebuildsOnlyPartsOfRoots)
{
    for (const std::string &name :
         {std::string("/tmp/.db.group.id.2668"), "/tmp/.db.group.tmp." + std::to_string(getpid()) + ".name.2668"}) {
        fixture::PlantCase c;
        c.writer = "QORVGroupDBOpen";
        c.name = name;
        c.setUp = [] { fixture::LayOutDefaultAccounts(); };
        c.leavesRootFile = name.find(".tmp.") == std::string::npos;
        std::string problem;
        c.call = [&] {
            problem = GroupDbAnswers();
            return problem.empty();
        };
        c.check = [&](fixture::Plant, bool) { return problem; };
        fixture::RunPlantCase(c);
    }
}

namespace
{

constexpr const char kAdminCache[] = "/tmp/current.admins";

void LayOutDomainAdmins()
{
    fixture::LayOutDefaultAccounts();
    fixture::RemoveShareDb();
    fixture::WriteSmbConf("[global]\n\tworkgroup = CORP\n\tsecurity = domain\n\tadmin users = CORP\\boss\n");
}

} // namespace

TEST(PlantedAccountNames, TheAdministratorCacheIsAFileOfRootsOnly)
{
    fixture::PlantCase c;
    c.writer = "QORVGroupIsAdminGroupMember";
    c.name = kAdminCache;
    c.setUp = LayOutDomainAdmins;
    c.call = [] { return QORVGroupIsAdminGroupMember("CORP\\boss") == 1; };
    c.check = [](fixture::Plant, bool succeeded) -> std::string {
        struct stat st;
        if (!succeeded || lstat(kAdminCache, &st) != 0 || (st.st_mode & 07777) != 0600 ||
            !fixture::ReadFile(kAdminCache).starts_with("CORP\\boss=1,")) {
            return "the decision is not cached in a private file of root's";
        }
        return "";
    };
    fixture::RunPlantCase(c);
}

TEST(PlantedAccountNames, AHardLinkToAFileOfRootsIsNotTheAdministratorCache)
{
    // A file of root's, private and holding what reads as a decision: with
    // a second name at the cache's place it would answer for the cache.
    LayOutDomainAdmins();
    const std::string elsewhere = "/tmp/.qorv.root-decisions";
    fixture::WriteFile(elsewhere, "CORP\\bob=1," + std::to_string(time(nullptr)) + "\n", 0600);
    unlink(kAdminCache);
    fixture::PlantAt(fixture::Plant::kHardLink, kAdminCache, {elsewhere, fixture::ReadFile(elsewhere), 0600});
    EXPECT_NE(QORVGroupIsAdminGroupMember("CORP\\bob"), 1) << "a hard link made CORP\\bob an administrator";
}

namespace
{

constexpr const char kMarker[] = "/tmp/domain_user.pid";
constexpr const char kUserList[] = "/usr/qorv/etc/private/domain_user";

void LayOutDomainMember()
{
    fixture::Appliance a;
    a.info = {{"runsamba", "yes"}};
    fixture::LayOut(a);
    fixture::RemoveTree("/usr/qorv/etc/private");
    fixture::RemoveTree("/run/fake");
    fixture::MakeDirs("/usr/qorv/etc/private");
    fixture::WriteFile("/usr/qorv/etc/smb.conf",
                       "[global]\n\tsecurity=domain\n\tworkgroup=NT4DOM\n\tpassword server=10.0.0.1\n");
    fixture::DomainTool(fixture::kNet,
                        {{"getauthuser", "NT4DOM\\joiner%Pa55-w0rd\n", 0}, {"rpc user *", "NT4DOM\\d:1\n", 0}});
    fixture::DomainTool(fixture::kWbinfo, {});
}

// Starts a fetch of the user list and waits until its background process
// is done with the marker; true when the list was fetched.
bool FetchUserList()
{
    if (QORVWinGetDomainUG(0) != 0) {
        return false;
    }
    for (int i = 0; i < 500 && fixture::Exists(kMarker) && !fixture::Exists(kUserList); i++) {
        usleep(10000);
    }
    for (int i = 0; i < 500 && fixture::Exists(kMarker); i++) {
        usleep(10000);
    }
    return fixture::Exists(kUserList) && fixture::ReadFile(kUserList) == "NT4DOM\\d:1\n";
}

} // namespace

TEST(PlantedAccountNames, TheDomainFetchMarkerIsMadeAnew)
{
    fixture::PlantCase c;
    c.writer = "QORVWinGetDomainUG";
    c.name = kMarker;
    c.setUp = LayOutDomainMember;
    c.leavesRootFile = false;
    c.call = FetchUserList;
    c.check = [](fixture::Plant, bool succeeded) { return succeeded ? "" : "the user list was not fetched"; };
    fixture::RunPlantCase(c);
}

TEST(PlantedAccountNames, AMarkerOfAnotherUserHoldsNoFetchOff)
{
    // It names a live process, as a marker of a running fetch would.
    LayOutDomainMember();
    std::string text = std::to_string(getpid()) + "\n";
    ASSERT_EQ(fixture::AsLocalUser([&] {
                  FILE *fp = fopen(kMarker, "w");
                  return fp && fputs(text.c_str(), fp) >= 0 && fclose(fp) == 0 ? 0 : 1;
              }),
              0);
    EXPECT_TRUE(FetchUserList()) << "the local user's marker held the fetch off";
}

TEST(PlantedAccountNames, TheWebFileManagerCacheIsClearedOnlyInItsOwnFolder)
{
    fixture::LayOut(fixture::Appliance());
    fixture::PlantCase c;
    c.writer = "QORVWinWebfmDomainCacheClean";
    c.name = QORV_WEBFM_CACHE_DIR;
    c.leavesRootFile = false;
    c.call = [] { return QORVWinWebfmDomainCacheClean() == 0; };
    fixture::RunPlantCase(c);

    // A link to a folder of root's: its entries stay.
    const std::string target = "/tmp/.qorv.root-folder";
    fixture::RemoveTree(target);
    fixture::MakeDirs(target, 0700);
    fixture::WriteFile(target + "/keep.webfm.domain.validshare", "root's");
    fixture::RemoveTree(QORV_WEBFM_CACHE_DIR);
    ASSERT_EQ(fixture::AsLocalUser([&] { return symlink(target.c_str(), QORV_WEBFM_CACHE_DIR) == 0 ? 0 : 1; }), 0);
    EXPECT_EQ(QORVWinWebfmDomainCacheClean(), -1);
    EXPECT_TRUE(fixture::Exists(target + "/keep.webfm.domain.validshare")) << "an entry was removed through the link";
}

namespace
{

void LayOutUserSetUnit()
{
    fixture::LayOutShareUnit(fixture::SmbGlobal() + "[Public]\n\tpath = /share/MD0_DATA/Public\n");
    fixture::LayOutAccounts(fixture::DefaultAccountFiles());
    fixture::LayOutGroups(fixture::DefaultGroupFiles());
    fixture::WriteKeyValues("/etc/qorvinfo.conf", {{"codepage", "enu"}, {"userHomeEnable", "yes"}});
    fixture::RemoveTree(kHomes);
    fixture::MakeDirs(kHomes);
    fixture::MakeDirs("/usr/qorv/etc/preference");
    PQORVSHAREDB pShareDB = QORVShareDBOpenDefault();
    ASSERT_NE(pShareDB, nullptr);
    QORVShareDBClose(pShareDB);
}

// One item of a user set: a new user (szOld null) or a change. The item's
// result, or -1 when the set could not run.
int SetUser(const char *szOld, const char *szName)
{
    PQORVUSER pUser = nullptr;
    if (QORVUserAlloc(&pUser, szName, "$1$Qr5Tu8Wx$3mnXAl1gUKNMdqkjSROD11", -1, -1, "", "", "/bin/sh", -1, 0, "") !=
        0) {
        return -1;
    }
    PQLIBMRESULT pMResult = QLIBCMResultAlloc();
    const char *rgszOld[] = {szOld};
    int ret = QORVUserSet(rgszOld, &pUser, 1, &pMResult);
    int code = ret == 0 ? pMResult->coreError[0] : -1;
    QLIBCMResultFree(pMResult);
    QORVUserFree(pUser);
    return code;
}

} // namespace

TEST(PlantedAccountNames, ARenamedUsersHomeFolderIsNeverMovedIntoWhatWasPlanted)
{
    const std::string oldHome = std::string(kHomes) + "/alice";
    fixture::PlantCase c;
    c.writer = "QORVUserSet (alice renamed carol)";
    c.name = std::string(kHomes) + "/carol";
    c.setUp = [&] {
        LayOutUserSetUnit();
        fixture::WriteFile(oldHome + "/notes", "alice's");
        // The local user may write in the homes share.
        ASSERT_EQ(chown(kHomes, fixture::kLocalUser, fixture::kLocalGroup), 0);
    };
    c.leavesRootFile = false;
    c.call = [] { return SetUser("alice", "carol") == 0; };
    c.check = [&](fixture::Plant plant, bool succeeded) -> std::string {
        if (!succeeded) {
            return "the rename failed";
        }
        if (plant == fixture::Plant::kUserFolder && fixture::Exists(c.name + "/alice")) {
            return "alice's home folder was moved into the local user's folder";
        }
        return fixture::ReadFile(oldHome + "/notes") == "alice's" ? "" : "alice's home folder left its place";
    };
    fixture::RunPlantCase(c);

    // A link to a folder of root's: nothing is moved into it.
    LayOutUserSetUnit();
    fixture::WriteFile(oldHome + "/notes", "alice's");
    fixture::RemoveTree("/etc/qorv.root-folder");
    fixture::MakeDirs("/etc/qorv.root-folder", 0700);
    ASSERT_EQ(chown(kHomes, fixture::kLocalUser, fixture::kLocalGroup), 0);
    ASSERT_EQ(fixture::AsLocalUser([&] { return symlink("/etc/qorv.root-folder", c.name.c_str()) == 0 ? 0 : 1; }), 0);
    EXPECT_EQ(SetUser("alice", "carol"), 0);
    EXPECT_FALSE(fixture::Exists("/etc/qorv.root-folder/alice")) << "alice's home was moved through the link";
    EXPECT_EQ(fixture::ReadFile(oldHome + "/notes"), "alice's");
}

TEST(PrivateAccountFiles, FilesOfPasswordHashesArePrivateAfterAUserSet)
{
    const struct {
        mode_t modeOld;
        mode_t modeNew;
    } cases[] = {{0644, 0600}, {0640, 0600}, {0600, 0600}, {0400, 0400}};
    for (const auto &c : cases) {
        for (const char *szFile : {"/etc/shadow", "/usr/qorv/etc/private/smbpasswd"}) {
            char szMode[8];
            snprintf(szMode, sizeof(szMode), "%04o", c.modeOld);
            SCOPED_TRACE(std::string(szFile) + " at mode " + szMode);
            LayOutUserSetUnit();
            ASSERT_EQ(chmod(szFile, c.modeOld), 0);
            ASSERT_EQ(SetUser(nullptr, "carol"), 0);
            struct stat st;
            ASSERT_EQ(stat(szFile, &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.modeNew);
            EXPECT_EQ(st.st_uid, 0u);
            EXPECT_NE(fixture::ReadFile(szFile).find("carol:"), std::string::npos);
        }
    }
}
