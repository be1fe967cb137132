// The chroot list "/usr/qorv/etc/ftpchroot.conf": adding, removing and
// listing users, names compared without regard to case, Windows-domain
// users counted only with the user-home service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "ftp_lists.h"
#include "qlib_err.h"
#include "qorv_ftp.h"

namespace
{

// The chroot list path that every test here writes, reads and checks.
const char *kChroot = "/usr/qorv/etc/ftpchroot.conf";

// With userHome null, the settings keep the appliance defaults. Otherwise "enableduserhome" is
// set, and the listing test shows this key decides whether domain users are counted.
void LayOutChrootUnit(const char *userHome = nullptr)
{
    fixture::Appliance a;
    if (userHome) {
        a.info = {{"enableduserhome", userHome}};
    }
    fixture::LayOut(a);
}

// The grep pattern's dots match any character, so it counts names that start with "ftpchroot.conf"
// and carry at least one more character, but never the list itself. grep -c prints "0\n" only when
// no such work copy is left in the folder.
bool NoWorkFilesLeft()
{
    for (const std::string &name : {std::string("/usr/qorv/etc")}) {
        fixture::RunResult r = fixture::Run({"/bin/sh", "-c", "ls " + name + " | grep -c 'ftpchroot.conf.'"});
        if (r.out != "0\n") {
            return false;
        }
    }
    return true;
}

// Only the folder is made, so the list file is absent. The new file gets mode 0644, and the
// caller's list is left whole because none of its names were already there.
TEST(ChrootList, AddingToAMissingFileCreatesItWithExactlyThoseNames)
{
    LayOutChrootUnit();
    fixture::MakeDirs("/usr/qorv/etc");
    List users({"bob", "DOM\\eve"});
    ASSERT_EQ(QORVFTPAddChrootUser(users.p), 0);
    EXPECT_EQ(fixture::ReadFile(kChroot), "bob\nDOM\\eve\n");
    EXPECT_EQ(fixture::ModeOf(kChroot), 0644u);
    EXPECT_EQ(users.Items(), (std::vector<std::string>{"bob", "DOM\\eve"}));
}

// "Bob" and "alice" are already held in another case. They keep their stored spelling and are
// dropped from the caller's list. Only carol is appended and stays in the list.
TEST(ChrootList, AddingANameTheListHoldsInOtherCaseKeepsOneLineAndDropsItFromTheCallersList)
{
    LayOutChrootUnit();
    fixture::WriteFile(kChroot, "# users kept at home\nBob\n\nalice\n", 0640);
    List users({"bob", "carol", "ALICE"});
    ASSERT_EQ(QORVFTPAddChrootUser(users.p), 0);
    // Comments and empty lines go with the rewrite; the mode stays.
    EXPECT_EQ(fixture::ReadFile(kChroot), "Bob\nalice\ncarol\n");
    EXPECT_EQ(fixture::ModeOf(kChroot), 0640u);
    EXPECT_EQ(users.Items(), std::vector<std::string>{"carol"});
    EXPECT_TRUE(NoWorkFilesLeft());
}

// The line feed would let the name add a second line, "root". The whole call fails with the
// expected code, and carol, though valid, is not written either.
TEST(ChrootList, ANameHoldingALineFeedIsRefusedAndNothingIsWritten)
{
    LayOutChrootUnit();
    fixture::WriteFile(kChroot, "bob\n");
    List users({"carol", "mallory\nroot"});
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVFTPAddChrootUser(users.p), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(fixture::ReadFile(kChroot), "bob\n");
    EXPECT_EQ(QORVFTPAddChrootUser(nullptr), -1);
}

// Matching ignores case, the domain part included. "nobody" is not in the file, and that is no
// error.
TEST(ChrootList, RemovingDropsTheNamesInAnyCaseAndTheComments)
{
    LayOutChrootUnit();
    fixture::WriteFile(kChroot, "#comment\nbob\nAlice\n\nDOM\\Eve\ncarol\n", 0600);
    List users({"ALICE", "dom\\eve", "nobody"});
    ASSERT_EQ(QORVFTPDeleteChrootUser(users.p), 0);
    EXPECT_EQ(fixture::ReadFile(kChroot), "bob\ncarol\n");
    EXPECT_EQ(fixture::ModeOf(kChroot), 0600u);
    EXPECT_TRUE(NoWorkFilesLeft());

    // Once the file is gone, removing names still succeeds and does not create the file again.
    ASSERT_EQ(unlink(kChroot), 0);
    EXPECT_EQ(QORVFTPDeleteChrootUser(users.p), 0);
    EXPECT_FALSE(fixture::Exists(kChroot));
    EXPECT_EQ(QORVFTPDeleteChrootUser(nullptr), -1);
}

// Expected order: local names sorted without regard to case ("Alice", "bob", "zoe"), then domain
// names ordered the same way. The comment and the empty line are not counted, so the call returns
// 5. The list comes back marked unsorted even though its items are ordered.
TEST(ChrootList, ListsLocalUsersSortedThenDomainUsersOnlyWithTheUserHomeService)
{
    const std::string content = "# comment\nzoe\nDOM\\Bob\nAlice\n\nbob\nDOM\\alice\n";
    LayOutChrootUnit("yes");
    fixture::WriteFile(kChroot, content);
    List users;
    ASSERT_EQ(QORVFTPEnumChrootUser(&users.p), 5);
    EXPECT_EQ(users.Items(), (std::vector<std::string>{"Alice", "bob", "zoe", "DOM\\alice", "DOM\\Bob"}));
    EXPECT_EQ(users.p->sortMode, QLIBSZLIST_UNSORTED);

    // With the user-home service off, the two domain users are left out and the count drops to 3.
    LayOutChrootUnit("no");
    fixture::WriteFile(kChroot, content);
    List local;
    ASSERT_EQ(QORVFTPEnumChrootUser(&local.p), 3);
    EXPECT_EQ(local.Items(), (std::vector<std::string>{"Alice", "bob", "zoe"}));
}

// A missing file gives 0 and an empty list marked unsorted. A folder at the file's path cannot be
// read, so the call returns -1.
TEST(ChrootList, AMissingFileListsNothingAndAnUnreadableOneFails)
{
    LayOutChrootUnit("yes");
    List users;
    EXPECT_EQ(QORVFTPEnumChrootUser(&users.p), 0);
    EXPECT_EQ(users.p->sortMode, QLIBSZLIST_UNSORTED);
    fixture::MakeDirs(kChroot);
    EXPECT_EQ(QORVFTPEnumChrootUser(&users.p), -1);
    EXPECT_EQ(QORVFTPEnumChrootUser(nullptr), -1);
}

} // namespace
