// The whole-tree fixture the migration tests stand on: a hand-written tree
// lays out what it says, and a comparison names the first path where two
// trees differ, whatever differs there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixture_tree.h"

TEST(TreeFixture, LaysOutFilesFoldersLinksModesAndOwners)
{
    // Text before the first @@ line is ignored. "@@ #" is a comment that does not end the file it
    // sits in, so "#not a comment" stays in a's content. Later directives act on what earlier ones
    // laid out: absent removes gone, and the keys block turns both a lines into one a="9", removes
    // b and appends c.
    fixture::LayOutTree(fixture::ParseTree("a comment before the first directive\n"
                                           "@@ dir /usr/qorv/etc/t 0750 0:4\n"
                                           "@@ file /usr/qorv/etc/t/a 0600 1023:100 esc\n"
                                           "x\\ty\\\\\n"
                                           "@@ # comments anywhere\n"
                                           "#not a comment\n"
                                           "@@ file /usr/qorv/etc/t/b noeol\n"
                                           "last\n"
                                           "@@ link /usr/qorv/etc/t/l /volume1/x\n"
                                           "@@ file /usr/qorv/etc/t/gone\n"
                                           "@@ absent /usr/qorv/etc/t/gone\n"
                                           "@@ file /usr/qorv/etc/t/k\n"
                                           "a=\"1\"\n"
                                           "b=\"2\"\n"
                                           "a=\"3\"\n"
                                           "@@ keys /usr/qorv/etc/t/k\n"
                                           "a=\"9\"\n"
                                           "-b\n"
                                           "c=\"4\"\n"));
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/t/a"), "x\ty\\\n#not a comment\n");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/t/b"), "last");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/t/k"), "a=\"9\"\nc=\"4\"\n");
    EXPECT_FALSE(fixture::Exists("/usr/qorv/etc/t/gone"));
    struct stat st;
    ASSERT_EQ(lstat("/usr/qorv/etc/t", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_gid, 4u);
    ASSERT_EQ(lstat("/usr/qorv/etc/t/a", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 1023u);
    EXPECT_EQ(st.st_gid, 100u);
    char target[64] = "";
    // readlink does not terminate the text, so one byte is held back and the zeroed array supplies
    // the terminator.
    ASSERT_GT(readlink("/usr/qorv/etc/t/l", target, sizeof(target) - 1), 0);
    EXPECT_STREQ(target, "/volume1/x");

    // Laid out, snapshot and applied trees agree.
    fixture::Tree tree = fixture::SnapshotTree({"/usr/qorv/etc/t"});
    // The five entries are the folder, a, b, l and k; gone was removed before the snapshot.
    EXPECT_EQ(tree.size(), 5u);
    EXPECT_EQ(fixture::TreeDifference(tree, fixture::ApplyTree(tree, {})), "");
}

TEST(TreeFixture, CopiesTheBytesOfAFileOfThisMachine)
{
    // The eight bytes include a NUL, so the length is given; a string built from the pointer alone
    // would stop at the first byte.
    fixture::WriteFile("/run/source.bin", std::string("\0\x01zone\n\xff", 8));
    fixture::LayOutTree(fixture::ParseTree("@@ copy /usr/qorv/etc/c/zone /run/source.bin 0600 0:4\n"));
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/c/zone"), std::string("\0\x01zone\n\xff", 8));
    struct stat st;
    ASSERT_EQ(lstat("/usr/qorv/etc/c/zone", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_gid, 4u);
    for (const char *text :
         {"@@ copy /x\n", "@@ copy /x /run/source.bin noeol\n", "@@ copy /x /run/source.bin\ntext\n"}) {
        EXPECT_THROW(fixture::ParseTree(text), std::runtime_error) << text;
    }
    // A missing source already fails in ParseTree, before any layout.
    EXPECT_ANY_THROW(fixture::ParseTree("@@ copy /x /run/no-such-file\n"));
}

TEST(TreeFixture, NamesTheFirstDifference)
{
    fixture::LayOutTree(fixture::ParseTree("@@ file /usr/qorv/etc/d/conf 0644 0:0\n"
                                           "one\n"
                                           "two\n"));
    // Each case applies its change to this snapshot. The snapshot is the actual tree and the
    // changed copy is the expected one.
    const fixture::Tree before = fixture::SnapshotTree();
    struct {
        const char *change; // applied to the tree before: what the system should have done
        const char *difference;
    } cases[] = {
        {"", ""},
        {"@@ file /usr/qorv/etc/d/conf 0600\none\ntwo\n", "/usr/qorv/etc/d/conf: mode 0644 where 0600 was expected"},
        {"@@ file /usr/qorv/etc/d/conf 0644 1023:1023\none\ntwo\n",
         "/usr/qorv/etc/d/conf: owner 0:0 where 1023:1023 was expected"},
        {"@@ file /usr/qorv/etc/d/conf\none\n2\n",
         "/usr/qorv/etc/d/conf: line 2 reads \"two\" where \"2\" was expected"},
        {"@@ file /usr/qorv/etc/d/conf\none\ntwo\nthree\n", "/usr/qorv/etc/d/conf: ends before line 3 \"three\""},
        {"@@ file /usr/qorv/etc/d/conf noeol\none\ntwo\n",
         "/usr/qorv/etc/d/conf: line 2 ends with a line feed where none was expected"},
        {"@@ absent /usr/qorv/etc/d/conf\n", "/usr/qorv/etc/d/conf: a file where nothing was expected"},
        {"@@ file /usr/qorv/etc/d/new\n", "/usr/qorv/etc/d/new: missing where a file was expected"},
        {"@@ link /usr/qorv/etc/d/conf /x\n", "/usr/qorv/etc/d/conf: a file where a link to /x was expected"},
    };
    // The message gives the actual value first and the expected value second, as in mode 0644
    // where 0600 was expected. An empty change gives an empty string.
    for (auto &c : cases) {
        EXPECT_EQ(fixture::TreeDifference(before, fixture::ApplyTree(before, fixture::ParseTree(c.change))),
                  c.difference)
            << c.change;
    }
    // A temporary file left beside a rewritten one is a difference too.
    fixture::WriteFile("/usr/qorv/etc/d/conf.Ab12Cd", "");
    // No rewrite happened, yet the stray file is reported on its own path. A temporary file left
    // by a run therefore fails a whole-folder comparison.
    EXPECT_EQ(fixture::TreeDifference(fixture::SnapshotTree(), before),
              "/usr/qorv/etc/d/conf.Ab12Cd: a file where nothing was expected");
}

TEST(TreeFixture, RestoresTheConfigurationFolders)
{
    const fixture::Tree pristine = fixture::SnapshotTree();
    fixture::LayOutMigratedSystem();
    fixture::LayOutTree(fixture::ParseTree("@@ file /etc/hostname 0600\nchanged\n@@ dir /usr/local/etc/x/y\n"));
    // The file's mode, its content and a folder two levels deep really changed, so the check after
    // the restore proves something.
    ASSERT_NE(fixture::TreeDifference(fixture::SnapshotTree(), pristine), "");
    fixture::RestoreTree(pristine);
    EXPECT_EQ(fixture::TreeDifference(fixture::SnapshotTree(), pristine), "");
}

TEST(TreeFixture, RefusesMalformedTrees)
{
    // Each text breaks one rule: a relative path, an unknown directive, a link without a target,
    // content under a folder, a keys line without =, an unknown attribute, and an unknown escape
    // under esc.
    for (const char *text : {"@@ file relative/path\n", "@@ folder /x\n", "@@ link /x\n", "@@ dir /x\ncontent\n",
                             "@@ keys /x\nno equals sign\n", "@@ file /x 0644 loud\n", "@@ file /x esc\n\\q\n"}) {
        EXPECT_THROW(fixture::ParseTree(text), std::runtime_error) << text;
    }
}
