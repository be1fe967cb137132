// Application privileges: the lists read with their default, set and
// cleared under the user-database lock and written to the privilege file,
// and the old privilege bits.
#include <gtest/gtest.h>
#include <utime.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_accounts.h"
#include "lock_holder.h"
#include "qlib_err.h"
#include "qorv_privilege.h"
#include "qorv_user.h"

namespace
{

// Builds a new list holding the strings in the given order; the caller owns it and frees it with
// QLIBCSzListFree. An empty vector gives a list with no items, which DumpLine writes as a bare
// "empty:" line.
PQLIBSZLIST List(const std::vector<std::string> &items)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    for (const std::string &item : items) {
        QLIBCSzListPush(&psl, item.c_str());
    }
    return psl;
}

std::vector<std::string> Get(const char *name)
{
    PQLIBSZLIST psl = QLIBUserPrivilegeGet(name);
    std::vector<std::string> items = fixture::ListItems(psl);
    if (!psl) {
        items.push_back("<none>");
    }
    QLIBCSzListFree(psl);
    return items;
}

class Privilege : public testing::Test
{
  protected:
    // Each test starts from the "enu" code page and the default account files plus the line
    // "BOB:", so bob has a stored line with no ids while other names may have no line at all.
    void SetUp() override
    {
        fixture::Appliance a;
        a.info = {{"codepage", "enu"}};
        fixture::LayOut(a);
        fixture::AccountFiles f = fixture::DefaultAccountFiles();
        f.appPrivilege += "BOB:\n";
        fixture::LayOutAccounts(f);
    }
};

// What Get returns for a name with no stored line, in the sorted order
// GetGivesTheStoredListOrTheDefault expects.
const std::vector<std::string> kDefault = {"QORV.FTP", "QORV.QVK.App.BinderWharf3.Instance", "QORV.Rsync",
                                           "QORV.WebDav"};

} // namespace

TEST_F(Privilege, GetGivesTheStoredListOrTheDefault)
{
    EXPECT_EQ(Get("alice"), (std::vector<std::string>{"QORV.FTP", "QORV.WebDav"}));
    // Lookup ignores case: the stored keys are upper case, as the "BOB:" line and the dumped lines
    // show, so "Alice" and "alice" find the same list.
    EXPECT_EQ(Get("Alice"), Get("alice"));
    EXPECT_EQ(Get("nobody"), kDefault) << "no stored list: the default, sorted";
    EXPECT_EQ(Get("bob"), std::vector<std::string>{""}) << "\"BOB:\" is read back as one empty id";
    // admin and guest, in any case, get null with no error code, unlike a null name, which sets
    // ERR_BAD_PARAMETER; the code is reset before each call so an earlier error cannot satisfy the
    // check.
    for (const char *name : {"admin", "Admin", "GUEST"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(Get(name), std::vector<std::string>{"<none>"}) << name;
        EXPECT_EQ(QLIBCErrGet(), 0);
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBUserPrivilegeGet(nullptr), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(Privilege, AListThatCannotBeReadGrantsNothing)
{
    PQORVUSERDB db = QORVUserDBOpen();
    ASSERT_NE(db, nullptr);
    // A stored list that is no list: reading it fails, which is not "absent".
    ASSERT_EQ(QLIBCBdbSet(db->pPWDAppPrivilege, "CAROL", 6, "garbage", 7), 0);
    ASSERT_EQ(QORVUserDBClose(db), 0);
    // A record that exists but fails to parse gives null, never the default list, so a damaged
    // record grants nothing.
    EXPECT_EQ(Get("carol"), std::vector<std::string>{"<none>"}) << "never the default list in its place";
}

// SetOne stores a sorted copy under the upper-cased name and rewrites the privilege file. Each ':'
// in an id is written as ";," and each ';' as ";;", so "QORV.A:b;c" becomes "QORV.A;,b;;c" and the
// ':' between ids stays a plain separator.
TEST_F(Privilege, SetStoresSortedCopiesAndDumps)
{
    PQLIBSZLIST psl = List({"QORV.WebDav", "QORV.A:b;c", "QORV.FTP"});
    ASSERT_EQ(QLIBUserPrivilegeSetOne("bob", psl), 0);
    EXPECT_EQ(fixture::ListItems(psl), (std::vector<std::string>{"QORV.WebDav", "QORV.A:b;c", "QORV.FTP"}))
        << "the caller's list is not changed";
    QLIBCSzListFree(psl);
    // Sorted order puts "QORV.A:b;c" before "QORV.FTP" and "QORV.WebDav".
    EXPECT_EQ(Get("bob"), (std::vector<std::string>{"QORV.A:b;c", "QORV.FTP", "QORV.WebDav"}));
    std::string file = fixture::ReadFile("/etc/qorvappprivilege.conf");
    EXPECT_NE(file.find("BOB:QORV.A;,b;;c:QORV.FTP:QORV.WebDav\n"), std::string::npos) << file;

    // The file is read back by the next build unchanged.
    fixture::WriteFile("/etc/qorvappprivilege.conf", file);
    // With a null time, utime sets the file's times to now, so the next Get rebuilds from the
    // rewritten file; getting the same list back shows that the escaped line reads back as it was
    // written.
    utime("/etc/qorvappprivilege.conf", nullptr);
    EXPECT_EQ(Get("bob"), (std::vector<std::string>{"QORV.A:b;c", "QORV.FTP", "QORV.WebDav"}));
}

// The one list serves all three entries, so it is freed only once, after Set has used it. admin
// and guest get no line; "stranger" has no account yet still gets one.
TEST_F(Privilege, SetLeavesAdminAndGuestAloneAndStoresAnyName)
{
    PQLIBSZLIST psl = List({"QORV.FTP"});
    const char *names[] = {"guest", "admin", "stranger"};
    PQLIBSZLIST lists[] = {psl, psl, psl};
    ASSERT_EQ(QLIBUserPrivilegeSet(names, lists, 3), 0);
    QLIBCSzListFree(psl);
    std::string file = fixture::ReadFile("/etc/qorvappprivilege.conf");
    EXPECT_EQ(file.find("GUEST"), std::string::npos);
    EXPECT_EQ(file.find("ADMIN"), std::string::npos);
    EXPECT_NE(file.find("STRANGER:QORV.FTP\n"), std::string::npos) << "a list is stored for any name";
}

TEST_F(Privilege, IdsAndNamesThatWouldSplitALineAreRefused)
{
    // Snapshot of the files, used below to show that the privilege file is byte for byte the same.
    fixture::AccountFiles before = fixture::ReadAccountFiles();
    PQLIBSZLIST pslForged = List({"QORV.FTP\nADMIN:QORV.All"});
    PQLIBSZLIST pslPlain = List({"QORV.FTP"});
    // A newline in an id or a name, or a trailing '\r' in a name, would split the written line,
    // and the second part could read back as another user's line, such as ADMIN's.
    const char *names[] = {"bob", "carol\nADMIN", "dave\r"};
    PQLIBSZLIST lists[] = {pslForged, pslPlain, pslPlain};
    EXPECT_EQ(QLIBUserPrivilegeSet(names, lists, 3), 0) << "refused items are logged, the call goes on";
    // bob keeps the empty-id list from SetUp, because his refused item did not replace it.
    EXPECT_EQ(Get("bob"), std::vector<std::string>{""}) << "the stored list stays";
    std::string file = fixture::ReadFile("/etc/qorvappprivilege.conf");
    EXPECT_EQ(file, before.appPrivilege);

    // The line writer refuses such a line itself and writes nothing.
    FILE *fp = tmpfile();
    QLIBCErrSetCode(0);
    // Both calls fail with ERR_BAD_PARAMETER and the stream position stays 0, so the check comes
    // before any byte is written.
    EXPECT_EQ(QLIBUserPrivilegeDumpFp(fp, "bob", pslForged), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBUserPrivilegeDumpFp(fp, "carol\nADMIN", pslPlain), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(ftell(fp), 0L);
    fclose(fp);
    QLIBCSzListFree(pslForged);
    QLIBCSzListFree(pslPlain);
}

TEST_F(Privilege, ClearRemovesAUsersList)
{
    // A null list clears the entry: alice falls back to the default and her line leaves the file.
    ASSERT_EQ(QLIBUserPrivilegeSetOne("alice", nullptr), 0);
    EXPECT_EQ(Get("alice"), kDefault);
    EXPECT_EQ(fixture::ReadFile("/etc/qorvappprivilege.conf").find("ALICE"), std::string::npos);

    // Clearing a name with no account is logged to syslog, and SetOne still returns 0.
    ASSERT_EQ(QLIBUserPrivilegeSetOne("stranger", nullptr), 0) << "a failed item does not fail the set";
    EXPECT_TRUE(fixture::SyslogHas("User stranger is not exist."));
}

TEST_F(Privilege, SetFailsWhenTheLockStaysBusy)
{
    // While the holder keeps the user-database lock, the SetOne below cannot take it and returns
    // -1.
    locktest::Holder reader(0x15);
    ASSERT_TRUE(reader.Held());
    PQLIBSZLIST psl = List({"QORV.FTP"});
    EXPECT_EQ(QLIBUserPrivilegeSetOne("bob", psl), -1);
    QLIBCSzListFree(psl);
    // Released before Get so the read does not wait on the lock; bob still has the list from
    // SetUp.
    reader.Release();
    EXPECT_EQ(Get("bob"), std::vector<std::string>{""});
    const char *names[] = {"bob"};
    PQLIBSZLIST lists[] = {nullptr};
    QLIBCErrSetCode(0);
    // A count of zero is refused with ERR_BAD_PARAMETER even though the arrays hold an entry.
    EXPECT_EQ(QLIBUserPrivilegeSet(names, lists, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST_F(Privilege, FlagsToList)
{
    const struct {
        int flags;
        std::vector<std::string> ids;
    } cases[] = {
        {0, {}},
        {0x2, {}},
        {0x3F,
         {"QORV.FTP", "QORV.QVK.MelodyWharf.Application", "QORV.QVK.HarvestWharf.Application", "QORV.QVK.WardenWharf",
          "QORV.WebDav"}},
        {0x21, {"QORV.FTP", "QORV.WebDav"}},
        {0x40, {}},
    };
    // Every flag value, including those that map to no id, returns a non-null list that must be
    // freed; the ids come in the order of the expected vectors.
    for (const auto &c : cases) {
        PQLIBSZLIST psl = QLIBUserPrivilegeFlagsToList(c.flags);
        ASSERT_NE(psl, nullptr);
        EXPECT_EQ(fixture::ListItems(psl), c.ids) << "flags 0x" << std::hex << c.flags;
        QLIBCSzListFree(psl);
    }
}

TEST_F(Privilege, DumpLine)
{
    FILE *fp = tmpfile();
    PQLIBSZLIST psl = List({"a:b", "c;d", ""});
    // Line format: the name, then a ':' and the escaped id for each id, then '\n'. The empty third
    // id still adds its ':', so the line ends in ':'.
    ASSERT_EQ(QLIBUserPrivilegeDumpFp(fp, "name", psl), 0);
    PQLIBSZLIST pslEmpty = List({});
    ASSERT_EQ(QLIBUserPrivilegeDumpFp(fp, "empty", pslEmpty), 0);
    // A null stream fails with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBUserPrivilegeDumpFp(nullptr, "x", psl), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    rewind(fp);
    // Zero-filled and read with one byte to spare, so the buffer is always NUL-terminated for
    // EXPECT_STREQ.
    char buf[256] = {};
    fread(buf, 1, sizeof(buf) - 1, fp);
    EXPECT_STREQ(buf, "name:a;,b:c;;d:\nempty:\n");
    fclose(fp);
    QLIBCSzListFree(psl);
    QLIBCSzListFree(pslEmpty);
}
