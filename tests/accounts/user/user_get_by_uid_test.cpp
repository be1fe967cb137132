// The user of a uid: the user database's uid record first, the name
// service after it.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "fixture_accounts.h"
#include "qlib_err.h"
#include "qlib_lock.h"
#include "qorv_user.h"

namespace
{

// Two lookups share one sandbox: carol exists only in the database at uid 1030, and dave, deleted
// from the database, survives only as passwd and shadow lines at uid 2000.
TEST(UserGetByUid, TheDatabaseFirstThenTheNameService)
{
    fixture::AccountFiles files = fixture::DefaultAccountFiles();
    files.passwd += "dave:x:2000:101:Dave D:/home/dave:/bin/bash\n";
    files.shadow += "dave:$1$abc$def:19000:5:99999:7::21000:\n";
    fixture::LayOutAccounts(files);
    ASSERT_EQ(QLIBCFileLockCheckDir(), 0);
    PQORVUSERDB pDb = QORVUserDBOpen();
    ASSERT_NE(pDb, nullptr);
    // The database says uid 1030 is carol; "/etc/passwd" never heard of her.
    PQORVUSER pCarol = nullptr;
    ASSERT_EQ(QORVUserAlloc(&pCarol, "carol", "secret", 1030, 100, "Carol", nullptr, nullptr, -1, 0, nullptr), 0);
    ASSERT_EQ(QORVUserDBSet(pDb, nullptr, 0, pCarol), 0);
    // The database keeps its own record: pCarol is freed here, yet the lookup by uid 1030 below
    // still returns carol's name and gecos.
    QORVUserFree(pCarol);
    // The name is given in capitals, and the failed database lookup for uid 2000 below shows that
    // dave's record went anyway.
    ASSERT_EQ(QORVUserDBDelete(pDb, "DAVE"), 0);
    ASSERT_EQ(QORVUserDBClose(pDb), 0);

    PQORVUSER pUser = nullptr;
    // No passwd line has uid 1030, so this result can only come from the database.
    ASSERT_EQ(QORVUserGetByUID(1030, &pUser), 0);
    EXPECT_STREQ(pUser->szName, "carol");
    EXPECT_EQ(pUser->uid, 1030);
    EXPECT_STREQ(pUser->szGecos, "Carol");

    ASSERT_EQ(UserGetByUIDFromDB(1026, &pUser), 0);
    EXPECT_STREQ(pUser->szName, "alice");
    EXPECT_EQ(pUser->iExpireDay, 20000);

    // dave is only in "/etc/passwd" and "/etc/shadow" now.
    QLIBCErrSetCode(0);
    // The database alone no longer knows uid 2000; the full lookup then finds dave through the
    // name service and fills every field from his two lines.
    EXPECT_EQ(UserGetByUIDFromDB(2000, &pUser), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1D00);
    ASSERT_EQ(QORVUserGetByUID(2000, &pUser), 0);
    EXPECT_STREQ(pUser->szName, "dave");
    EXPECT_EQ(pUser->uid, 2000);
    EXPECT_EQ(pUser->gid, 101);
    EXPECT_STREQ(pUser->szGecos, "Dave D");
    EXPECT_STREQ(pUser->szDir, "/home/dave");
    EXPECT_STREQ(pUser->szShell, "/bin/bash");
    EXPECT_STREQ(pUser->szPasswd, "$1$abc$def");
    // Day 21000 is the eighth shadow field; the change lock is off because the 5-day minimum,
    // counted from day 19000, has passed.
    EXPECT_EQ(pUser->iExpireDay, 21000);
    EXPECT_EQ(pUser->iChangeLocked, 0) << "the minimum of 5 days passed long ago";
    EXPECT_STREQ(pUser->szMail, "");
    QORVUserFree(pUser);
    pUser = nullptr;

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVUserGetByUID(3333, &pUser), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1D00);
    // A miss leaves the out pointer at the null it was reset to above.
    EXPECT_EQ(pUser, nullptr);
    // A null out pointer is refused with its own code, not the not-found code.
    EXPECT_EQ(QORVUserGetByUID(0, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(UserGetByUid, ANameServiceUserWithoutShadowEntry)
{
    fixture::AccountFiles files = fixture::DefaultAccountFiles();
    fixture::LayOutAccounts(files);
    // A passwd line the database has not seen: written after the build.
    ASSERT_EQ(QLIBCFileLockCheckDir(), 0);
    PQORVUSERDB pDb = QORVUserDBOpen();
    ASSERT_NE(pDb, nullptr);
    ASSERT_EQ(QORVUserDBClose(pDb), 0);
    std::string passwd = fixture::ReadFile("/etc/passwd") + "erin:x:2100:100::/home/erin:/bin/sh\n";
    fixture::WriteFile("/etc/passwd", passwd, 0644);
    PQORVUSER pUser = nullptr;
    ASSERT_EQ(QORVUserGetByUID(2100, &pUser), 0);
    EXPECT_STREQ(pUser->szName, "erin");
    EXPECT_STREQ(pUser->szPasswd, "");
    EXPECT_EQ(pUser->iExpireDay, -1);
    EXPECT_EQ(pUser->iChangeLocked, 0);
    QORVUserFree(pUser);
}

} // namespace
