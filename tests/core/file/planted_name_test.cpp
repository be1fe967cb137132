// Which names the configuration-file family trusts: in a folder only root
// may write, a link is root's own and is followed as it always was; in
// "/tmp", where any local user may put names, a link is never followed
// unless it is root's own in root's sticky folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

std::string Value(const char *szFile, const char *szKey)
{
    char szValue[64] = {};
    return QLIBCFileGetKeyValue(szFile, szKey, szValue, sizeof(szValue), 0) > 0 ? szValue : "(none)";
}

TEST(PlantedName, LinksWhereOnlyRootMayWriteAreFollowedAsBefore)
{
    fixture::WriteFile("/tmp/p/real.conf", "k=1\n");
    ASSERT_EQ(symlink("real.conf", "/tmp/p/link.conf"), 0);
    ASSERT_EQ(symlink("/tmp/p", "/tmp/qorv.root-link"), 0);
    EXPECT_EQ(Value("/tmp/p/link.conf", "k"), "1");
    EXPECT_EQ(Value("/tmp/qorv.root-link/real.conf", "k"), "1");
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/qorv.root-link/real.conf", "k", "2", nullptr), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/p/real.conf"), "k=2\n");
}

TEST(PlantedName, ALinkInTmpIsNeverFollowedEvenRoots)
{
    fixture::WriteFile("/tmp/p/real.conf", "k=1\n");
    ASSERT_EQ(symlink("/tmp/p/real.conf", "/tmp/qorv.link.conf"), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(Value("/tmp/qorv.link.conf", "k"), "(none)");
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    EXPECT_TRUE(fixture::SyslogHas("[/tmp/qorv.link.conf] refused: a link in a folder others may write"));

    // A writer puts a file of its own in the link's place.
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/qorv.link.conf", "k", "2", nullptr), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/p/real.conf"), "k=1\n");
    struct stat st;
    ASSERT_EQ(lstat("/tmp/qorv.link.conf", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(fixture::ReadFile("/tmp/qorv.link.conf"), "k=2\n");
}

TEST(PlantedName, RootsOwnFileInTmpIsReadAndRewrittenInPlaceOfItsName)
{
    fixture::WriteFile("/tmp/qorv.own.conf", "a=1\nk=1\n", 0640);
    EXPECT_EQ(Value("/tmp/qorv.own.conf", "k"), "1");
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/qorv.own.conf", "k", "2", nullptr), 1);
    EXPECT_EQ(QLIBCFileAddLine("/tmp/qorv.own.conf", nullptr, "b=3", QLIB_LINE_AFTER), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/qorv.own.conf"), "a=1\nk=2\nb=3\n");
    struct stat st;
    ASSERT_EQ(stat("/tmp/qorv.own.conf", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the rewrite did not keep the file's mode";

    // A folder of root's own in its place is no file, and is left alone.
    fixture::MakeDirs("/tmp/qorv.own.dir");
    EXPECT_EQ(QLIBCFileTouch("/tmp/qorv.own.dir"), -1);
    EXPECT_EQ(QLIBCFileSetKeyValue("/tmp/qorv.own.dir", "k", "1", nullptr), -1);
    ASSERT_EQ(lstat("/tmp/qorv.own.dir", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

} // namespace
