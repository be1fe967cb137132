// Administrator checks: local users through "administrators", domain
// users through "admin users" of the share configuration, and the cache of
// domain decisions, which only a private file of root's may feed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "fixture.h"
#include "fixture_accountdb.h"
#include "fixture_accounts.h"
#include "fixture_groups.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qlib_szlist.h"
#include "qorv_group.h"

namespace
{

constexpr const char kCache[] = "/tmp/current.admins";

std::string SmbConf(const std::string &adminUsers)
{
    return "[global]\n\tworkgroup = CORP\n\tsecurity = domain\n" +
           (adminUsers.empty() ? std::string() : "\tadmin users = " + adminUsers + "\n");
}

class GroupAdmin : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::LayOutDefaultAccounts();
        fixture::RemoveShareDb();
        fixture::WriteSmbConf(SmbConf("@CORP\\domain admins,CORP\\boss,,CORP\\x=y"));
        unlink(kCache);
    }
    static std::string Entry(int answer, long long when) { return std::to_string(answer) + "," + std::to_string(when); }
    static void PlantCache(const std::string &text, uid_t uid, mode_t mode)
    {
        unlink(kCache);
        fixture::WriteFile(kCache, text, mode);
        ASSERT_EQ(chown(kCache, uid, 0), 0);
        ASSERT_EQ(chmod(kCache, mode), 0);
    }
};

TEST_F(GroupAdmin, LocalUsers)
{
    EXPECT_EQ(QORVGroupIsAdminGroupMember("ADMIN"), 1);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("Alice"), 1);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("bob"), 0);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("nosuch"), 0);
    EXPECT_FALSE(fixture::Exists(kCache));

    fixture::GroupFiles files = fixture::DefaultGroupFiles();
    files.group.replace(files.group.find("administrators:x:101:"), 21, "administrators:x:500:");
    fixture::LayOutGroups(files);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("alice"), 0);
    // "admin" needs no database at all.
    unlink("/etc/group");
    fixture::LayOutGroups({"", ""});
    EXPECT_EQ(QORVGroupIsAdminGroupMember("admin"), 1);

    EXPECT_EQ(QORVGroupIsAdminGroupMember(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST_F(GroupAdmin, DomainAdministratorLists)
{
    PQLIBSZLIST pslGroups = QLIBCSzListAlloc(0);
    PQLIBSZLIST pslUsers = QLIBCSzListAlloc(0);
    QLIBCSzListPush(&pslUsers, "left over");
    ASSERT_EQ(QORVGroupDomainAdminListGet(&pslGroups, &pslUsers), 0);
    ASSERT_EQ(pslGroups->nItem, 1u);
    EXPECT_STREQ(QLIBCSzListGet(pslGroups, 0), "CORP\\domain admins");
    ASSERT_EQ(pslUsers->nItem, 3u);
    EXPECT_STREQ(QLIBCSzListGet(pslUsers, 0), "CORP\\boss");
    EXPECT_STREQ(QLIBCSzListGet(pslUsers, 1), "");
    EXPECT_STREQ(QLIBCSzListGet(pslUsers, 2), "CORP\\x=y");

    fixture::WriteSmbConf(SmbConf(""));
    QLIBCSzListPush(&pslGroups, "left over");
    ASSERT_EQ(QORVGroupDomainAdminListGet(&pslGroups, &pslUsers), 0);
    EXPECT_EQ(pslGroups->nItem, 0u);
    EXPECT_EQ(pslUsers->nItem, 0u);
    QLIBCSzListFree(pslGroups);
    QLIBCSzListFree(pslUsers);
}

TEST_F(GroupAdmin, DomainDecisionsAreCachedForAnHour)
{
    time_t before = time(nullptr);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("corp\\BOSS"), 1);
    struct stat st;
    ASSERT_EQ(lstat(kCache, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 0u);
    std::string text = fixture::ReadFile(kCache);
    ASSERT_TRUE(text.starts_with("corp\\BOSS=1,")) << text;
    long long when = std::stoll(text.substr(12));
    EXPECT_GE(when, before);
    EXPECT_LE(when, time(nullptr));

    // No longer listed: the cache still answers, the bypass decides again
    // and stores the new answer.
    fixture::WriteSmbConf(SmbConf("@CORP\\domain admins"));
    EXPECT_EQ(QORVGroupIsAdminGroupMember("corp\\BOSS"), 1);
    fixture::WriteSmbConf(SmbConf("@CORP\\domain admins,CORP\\other"));
    PlantCache("CORP\\boss=1," + std::to_string(time(nullptr)) + "\n", 0, 0600);
    // The user is unknown to the name service here: no decision, nothing stored.
    EXPECT_EQ(QORVGroupIsAdminGroupMemberEx("CORP\\boss", 1), -1);
    EXPECT_EQ(QORVGroupIsAdminGroupMemberEx("CORP\\boss", 0), 1);

    // Fresh up to stored time + 3600, decided again after.
    fixture::WriteSmbConf(SmbConf("CORP\\boss"));
    long long now = time(nullptr);
    PlantCache("CORP\\boss=0," + std::to_string(now - 3590) + "\n", 0, 0600);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("CORP\\boss"), 0);
    PlantCache("CORP\\boss=0," + std::to_string(now - 3601) + "\n", 0, 0600);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("CORP\\boss"), 1);
    EXPECT_TRUE(fixture::ReadFile(kCache).starts_with("CORP\\boss=1,"));
    // A value without a comma is no entry.
    PlantCache("CORP\\boss=0\n", 0, 0600);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("CORP\\boss"), 1);
}

TEST_F(GroupAdmin, APlantedCacheMakesNobodyAnAdministrator)
{
    long long now = time(nullptr);
    const struct {
        const char *name;
        uid_t uid;
        mode_t mode;
        long long when;
    } cases[] = {
        {"another user's file", 1000, 0600, now},
        {"a file others may write", 0, 0666, now},
        {"a time ahead of the clock", 0, 0600, now + 100000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlantCache("CORP\\bob=" + Entry(1, c.when) + "\n", c.uid, c.mode);
        EXPECT_NE(QORVGroupIsAdminGroupMember("CORP\\bob"), 1);
    }
    // A link planted at the cache's place is neither read nor followed.
    unlink(kCache);
    fixture::WriteFile("/tmp/elsewhere", "CORP\\bob=" + Entry(1, now) + "\n", 0600);
    ASSERT_EQ(symlink("/tmp/elsewhere", kCache), 0);
    EXPECT_NE(QORVGroupIsAdminGroupMember("CORP\\bob"), 1);
    // Another user's file is replaced by root's own at the next decision.
    PlantCache("CORP\\bob=" + Entry(1, now) + "\n", 1000, 0644);
    EXPECT_EQ(QORVGroupIsAdminGroupMember("CORP\\boss"), 1);
    struct stat st;
    ASSERT_EQ(lstat(kCache, &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(fixture::ReadFile(kCache).starts_with("CORP\\boss=1,"));
}

TEST_F(GroupAdmin, NamesTheCacheCannotHoldAreNotCached)
{
    EXPECT_EQ(QORVGroupIsAdminGroupMember("CORP\\x=y"), 1);
    EXPECT_FALSE(fixture::Exists(kCache));
    // A planted line for such a name is not read either.
    PlantCache("CORP\\x=y=1," + std::to_string(time(nullptr)) + "\n", 0, 0600);
    fixture::WriteSmbConf(SmbConf("CORP\\boss"));
    EXPECT_NE(QORVGroupIsAdminGroupMember("CORP\\x=y"), 1);
}

} // namespace
