// The shared guards: a temporary that replaces its target only when whole,
// and the bounded copy-out that refuses to cut.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "fixture.h"
#include "qlib_guard.h"

TEST(TempFile, ReplacesTheTargetOnlyOnCommit)
{
    fixture::WriteFile("/tmp/target", "old\n");
    // Records the target's inode first, so the commit can be shown to put a new file in place
    // rather than write into the old one.
    struct stat before;
    ASSERT_EQ(stat("/tmp/target", &before), 0);
    {
        // The first name is the temporary and the second is the target it replaces on commit.
        TempFile tmp("/tmp/.target.tmp", "/tmp/target");
        // Create takes the file mode and gives a non-negative descriptor on success.
        ASSERT_GE(tmp.Create(0640), 0);
        ASSERT_TRUE(tmp.Write("half"));
        // Dropped before the commit: the old file stays, the temporary goes.
    }
    EXPECT_EQ(fixture::ReadFile("/tmp/target"), "old\n");
    EXPECT_NE(access("/tmp/.target.tmp", F_OK), 0);

    {
        TempFile tmp("/tmp/.target.tmp", "/tmp/target");
        ASSERT_GE(tmp.Create(0640), 0);
        ASSERT_TRUE(tmp.Write(std::string("new\n")));
        ASSERT_EQ(tmp.Commit(), 0);
    }
    EXPECT_EQ(fixture::ReadFile("/tmp/target"), "new\n");
    struct stat after;
    ASSERT_EQ(stat("/tmp/target", &after), 0);
    // A different inode means the target is a new file and was not rewritten in place.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mode given to Create is the mode of the committed target.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST(TempFile, ALinkAtTheTemporaryNameIsReplacedNotFollowed)
{
    fixture::WriteFile("/tmp/victim", "keep\n");
    // A symlink already sits at the temporary name; Create must replace it and must not write
    // through it into victim.
    ASSERT_EQ(symlink("/tmp/victim", "/tmp/.t.tmp"), 0);
    TempFile tmp("/tmp/.t.tmp", "/tmp/t");
    ASSERT_GE(tmp.Create(0600), 0);
    ASSERT_TRUE(tmp.Write("x"));
    ASSERT_EQ(tmp.Commit(false), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/victim"), "keep\n");
    EXPECT_EQ(fixture::ReadFile("/tmp/t"), "x");
}

TEST(TempFile, AFailedRenameKeepsTheTargetAndLeavesNoTemporary)
{
    ASSERT_EQ(mkdir("/tmp/dir", 0755), 0);
    fixture::WriteFile("/tmp/dir/inside", "");
    // Allocated on the heap so the destructor runs at a chosen point, after the failed commit and
    // before the checks.
    TempFile *tmp = new TempFile("/tmp/.dir.tmp", "/tmp/dir");
    ASSERT_GE(tmp->Create(0600), 0);
    // Renaming a file over a non-empty folder fails, so the commit fails and the folder keeps its
    // contents.
    EXPECT_EQ(tmp->Commit(), -1);
    delete tmp;
    EXPECT_NE(access("/tmp/.dir.tmp", F_OK), 0);
    EXPECT_EQ(access("/tmp/dir/inside", F_OK), 0);
}

TEST(CopyOut, FitsOrRefusesWithTheBufferCode)
{
    struct Case {
        const char *text;
        size_t cb;
        int ret;
        const char *out;
    } cases[] = {
        {"", 1, 0, ""},
        {"abc", 4, 0, "abc"},
        {"abcd", 4, -1, ""},
        {"a much longer text", 4, -1, ""},
    };
    for (const Case &c : cases) {
        char buf[8];
        // Filling the buffer with z shows that a refusal still writes a terminating NUL at the
        // start.
        memset(buf, 'z', sizeof(buf));
        QLIB_ERR_SET(ERR_NONE);
        EXPECT_EQ(QLIBCCopyOut(buf, c.cb, c.text), c.ret) << c.text;
        EXPECT_STREQ(buf, c.out) << c.text;
        EXPECT_EQ(QLIBCErrGet(), c.ret == 0 ? ERR_NONE : ERR_BUFFER_SIZE) << c.text;
    }
    char buf[8];
    // A string holding an embedded NUL is refused as a bad parameter, because a C string copy
    // would cut it at the NUL.
    EXPECT_EQ(QLIBCCopyOut(buf, sizeof(buf), std::string("a\0b", 3)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A zero-size buffer is a bad parameter, not a buffer-size failure.
    EXPECT_EQ(QLIBCCopyOut(buf, 0, "a"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
