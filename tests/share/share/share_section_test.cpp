// Share sections both ways: each section of a table is read into a record,
// the record is written as a section, testparm parses what was written,
// and the section read again gives the same record. Lists are reduced to
// the accounts that exist; "@users" in a list decides the default access.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_share.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_szhash.h"
#include "qorv_share.h"
#include "share_records.h"

namespace
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Frees the hash when the scope ends, so a helper that fails an assertion part way still releases
// it.
struct Hash {
    PQLIBSZHASH p = QLIBCSzHashAlloc(1024);
    ~Hash() { QLIBCSzHashFree(p); }
};

// Reads a section the way the configuration is read: the pairs go into a hash, and
// ShareAllocFromConf turns name and hash into a record. The returned Record owns that record,
// while the hash is freed on return.
Record FromPairs(const std::string &name, const Pairs &pairs)
{
    Hash h;
    for (const auto &[key, value] : pairs) {
        EXPECT_GE(QLIBCSzHashSetValue(&h.p, key.c_str(), value.c_str()), 0);
    }
    return Record(ShareAllocFromConf(name.c_str(), h.p));
}

// The record written as a section, alone in a file after "[global]".
std::string Dumped(const QORVSHARE *pShare)
{
    // Every call overwrites this one file and returns its path, so the tests read it back before
    // the next dump.
    const std::string path = "/run/section.conf";
    FILE *fp = fopen(path.c_str(), "w");
    EXPECT_NE(fp, nullptr);
    // The global settings come first, so testparm sees a complete configuration and the share
    // section is not the file's first.
    fputs(fixture::SmbGlobal().c_str(), fp);
    EXPECT_EQ(GeneralSectionDump(fp, pShare), 0) << std::hex << QLIBCErrGet();
    fclose(fp);
    return path;
}

// Reads a dumped section back the way the share configuration is read.
Record ReadBack(const std::string &path, const std::string &name)
{
    Hash h;
    // At least one key must come back; otherwise the record below would be built from an empty
    // hash and refused.
    EXPECT_GT(QLIBCFileGetSection(path.c_str(), name.c_str(), &h.p), 0);
    return Record(ShareAllocFromConf(name.c_str(), h.p));
}

// Expected record fields, in order: type, browseable, status bits, ftp disable mask and key
// length. The three lists are comma text compared as sets, and the comment defaults to kBase's
// "c".
struct Expect {
    int fType;
    int fBrowseable;
    uint32_t status;
    int ftpDisable;
    int cbEncKey;
    std::string invalid;
    std::string write;
    std::string read;
    std::string comment = "c";
};

// Lists compare as sets through Items, so order and repeats in the record do not matter, while the
// comment must match exactly. The ASSERT leaves only this helper, so callers check the pointer
// themselves.
void ExpectRecord(const QORVSHARE *p, const std::string &name, const Expect &e, const std::string &what)
{
    ASSERT_NE(p, nullptr) << what << ": no record, error 0x" << std::hex << QLIBCErrGet();
    EXPECT_STREQ(p->szName, name.c_str()) << what;
    EXPECT_EQ(p->fType, e.fType) << what;
    EXPECT_EQ(p->fBrowseable, e.fBrowseable) << what;
    EXPECT_EQ(p->status, e.status) << what << std::hex << ": status 0x" << p->status;
    EXPECT_EQ(p->ftpDisable, e.ftpDisable) << what;
    EXPECT_EQ(p->cbEncKey, e.cbEncKey) << what;
    EXPECT_EQ(Items(p->szInvalidUsers), Items(e.invalid)) << what << ": invalid users [" << p->szInvalidUsers << "]";
    EXPECT_EQ(Items(p->szWriteList), Items(e.write)) << what << ": write list [" << p->szWriteList << "]";
    EXPECT_EQ(Items(p->szReadList), Items(e.read)) << what << ": read list [" << p->szReadList << "]";
    EXPECT_STREQ(p->szComment, e.comment.c_str()) << what;
}

// A list as testparm prints it: "nobody", the names, "nobody", by blanks.
std::set<std::string> TestparmList(const std::string &value)
{
    // Splitting on blanks turns the two "nobody" entries into a single set member.
    std::set<std::string> items;
    std::istringstream in(value);
    std::string item;
    while (in >> item) {
        items.insert(item);
    }
    return items;
}

// Each test starts from a unit with the global settings and with web and photo support on. That is
// why "web" and "Photo" are read as a service share and a media share here.
class ShareSection : public testing::Test
{
  protected:
    void SetUp() override
    {
        fixture::LayOutShareUnit(fixture::SmbGlobal(), {{"supportweb", "yes"}, {"supportphoto", "yes"}});
    }
};

struct Case {
    const char *what;
    std::string name;
    Pairs pairs;
    Expect expect;
};

// In the base section every list holds only the "nobody" pair the writer puts around names. Guest
// ok yes with writeable no reads as type 1, and the share is browseable; each case changes keys
// through With.
const Pairs kBase = {
    {"comment", "c"},
    {"path", "/volume1/s"},
    {"invalid users", "nobody,nobody"},
    {"read list", "nobody,nobody"},
    {"write list", "nobody,nobody"},
    {"guest ok", "yes"},
    {"writeable", "no"},
    {"browseable", "yes"},
};

// Replaces the value of every pair whose key matches, or appends the pair when none does, so a
// case can both override and add keys. The parameter is a copy, so kBase stays unchanged.
Pairs With(Pairs pairs, const Pairs &changes)
{
    for (const auto &[key, value] : changes) {
        bool blSet = false;
        for (auto &pair : pairs) {
            if (pair.first == key) {
                pair.second = value;
                blSet = true;
            }
        }
        if (!blSet) {
            pairs.emplace_back(key, value);
        }
    }
    return pairs;
}

std::vector<Case> Cases()
{
    // Traced from the cases: list names are kept only for existing accounts, spelled as the
    // account database has them (BOB becomes bob), and carol is dropped. "@users" in the write
    // list gives type 2 whatever the two keys say, and in the read list gives type 1. In invalid
    // users it gives 4 and outranks the write list. Encryption yes/hide/show/no map to
    // unlocked-shown, unlocked-hidden, locked-shown and locked-hidden, overriding browseable.
    return {
        {"plain lists, names as stored, unknown ones and nobody dropped",
         "public",
         With(kBase, {{"read list", "nobody,BOB,carol,nobody"},
                      {"write list", "nobody,Admin,@SALES,nobody"},
                      {"invalid users", "nobody,guest,nobody"}}),
         {1, 1, 0, 0, 32, "guest", "admin,@sales", "bob"}},
        {"@users in the write list",
         "s",
         With(kBase, {{"write list", "nobody,@users,nobody"}, {"guest ok", "no"}, {"writeable", "no"}}),
         {2, 1, 0, 0, 32, "", "@users", ""}},
        {"@users in the read list",
         "s",
         With(kBase, {{"read list", "nobody,@users,nobody"}, {"guest ok", "yes"}, {"writeable", "yes"}}),
         {1, 1, 0, 0, 32, "", "", "@users"}},
        {"@users in the invalid-users list wins",
         "s",
         With(kBase, {{"invalid users", "nobody,@users,nobody"}, {"write list", "nobody,@users,nobody"}}),
         {4, 1, 0, 0, 32, "@users", "@users", ""}},
        {"a group whose name begins with users is not the group users",
         "s",
         With(kBase, {{"write list", "nobody,@dev,nobody"}, {"guest ok", "no"}, {"writeable", "no"}}),
         {4, 1, 0, 0, 32, "", "@dev", ""}},
        {"no access by the two keys",
         "s",
         With(kBase, {{"guest ok", "no"}, {"writeable", "no"}}),
         {4, 1, 0, 0, 32, "", "", ""}},
        {"read-write by the two keys",
         "s",
         With(kBase, {{"guest ok", "yes"}, {"writeable", "yes"}}),
         {2, 1, 0, 0, 32, "", "", ""}},
        {"an unknown pair reads as read-only",
         "s",
         With(kBase, {{"guest ok", "no"}, {"writeable", "yes"}}),
         {1, 1, 0, 0, 32, "", "", ""}},
        {"hidden", "s", With(kBase, {{"browseable", "no"}}), {1, 0, 0, 0, 32, "", "", ""}},
        {"encryption yes",
         "s",
         With(kBase, {{"encryption", "yes"}, {"browseable", "no"}}),
         {1, 1, 0x2, 0, 32, "", "", ""}},
        {"encryption hide", "s", With(kBase, {{"encryption", "hide"}}), {1, 0, 0x2, 0, 32, "", "", ""}},
        {"encryption show: locked and shown",
         "s",
         With(kBase, {{"encryption", "show"}}),
         {1, 1, 0x3, 0, 32, "", "", ""}},
        {"encryption no: locked and hidden", "s", With(kBase, {{"encryption", "no"}}), {1, 0, 0x3, 0, 32, "", "", ""}},
        {"automatic decryption and a 16-byte key",
         "s",
         With(kBase, {{"encryption", "yes"}, {"autodecrypt", "yes"}, {"lenEncKey", "16"}}),
         {1, 1, 0x6, 0, 16, "", "", ""}},
        {"an unknown encryption value changes nothing",
         "s",
         With(kBase, {{"encryption", "maybe"}}),
         {1, 1, 0, 0, 32, "", "", ""}},
        {"a service share ignores encryption",
         "web",
         With(kBase, {{"encryption", "show"}, {"autodecrypt", "yes"}, {"lenEncKey", "16"}}),
         {1, 1, 0x10, 0, 32, "", "", ""}},
        {"a media share indexes whatever its key says",
         "Photo",
         With(kBase, {{"mediaindex", "no"}}),
         {1, 1, 0x30, 0, 32, "", "", ""}},
        {"every flag",
         "s",
         With(kBase, {{"fileindex", "yes"},
                      {"mediaindex", "yes"},
                      {"edit qorvacl", "yes"},
                      {"enable recycle bin", "yes"},
                      {"recycle bin admin only", "yes"},
                      {"hide unreadable", "yes"},
                      {"ftp disable list", "yes"},
                      {"ftp disable modify", "yes"},
                      {"ftp disable download", "yes"}}),
         {1, 1, 0x7E0, 7, 32, "", "", ""}},
        {"flag values compare with their case",
         "s",
         With(kBase, {{"fileindex", "Yes"}, {"ftp disable modify", "YES"}}),
         {1, 1, 0, 0, 32, "", "", ""}},
        {"one ftp flag", "s", With(kBase, {{"ftp disable modify", "yes"}}), {1, 1, 0, 2, 32, "", "", ""}},
        {"a blocked share's own list is under forbidden",
         "s",
         With(kBase, {{"forbidden", "nobody,bob,nobody"}, {"invalid users", "nobody,@users,nobody"}}),
         {1, 1, 0, 0, 32, "bob", "", ""}},
        {"a comment holding quotes",
         "s",
         With(kBase, {{"comment", "say \"hi\" twice"}}),
         {1, 1, 0, 0, 32, "", "", "", "say \"hi\" twice"}},
        {"a name in another script", "\xe5\x85\xb1\xe6\x9c\x89", kBase, {1, 1, 0, 0, 32, "", "", ""}},
    };
}

// Each case is read, written, parsed by testparm and read again. The second read must give the
// same record, so reader and writer agree on every field.
TEST_F(ShareSection, ReadDumpedParsedAndReadAgain)
{
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        Record first = FromPairs(c.name, c.pairs);
        ExpectRecord(first.p, c.name, c.expect, c.what);
        // ExpectRecord's ASSERT only leaves the helper, so a missing record is skipped here and
        // the remaining cases still run.
        if (!first.p) {
            continue;
        }
        std::string path = Dumped(first.p);
        fixture::Testparm t = fixture::RunTestparm(path);
        EXPECT_EQ(t.exitCode, 0) << t.err;
        EXPECT_TRUE(t.complaints.empty()) << "testparm: " << t.err;
        ASSERT_TRUE(t.sections.count(c.name)) << "testparm lost the section:\n" << t.out;
        auto &params = t.sections[c.name];
        EXPECT_EQ(params["path"], "/volume1/s");
        // testparm prints each list with "nobody" at both ends, which as a set adds one "nobody"
        // member to the expected names.
        std::set<std::string> expectedRead = Items(c.expect.read);
        expectedRead.insert("nobody");
        EXPECT_EQ(TestparmList(params["read list"]), expectedRead);
        std::set<std::string> expectedWrite = Items(c.expect.write);
        expectedWrite.insert("nobody");
        EXPECT_EQ(TestparmList(params["write list"]), expectedWrite);
        // Reads the same file just checked by testparm, and compares against the same expectations
        // as the first read.
        Record second = ReadBack(path, c.name);
        ExpectRecord(second.p, c.name, c.expect, std::string(c.what) + " (read again)");
    }
}

// Shows the writer's fixed key order, and that flags it was not given are written as "no". With
// the record blocked, its own empty invalid list goes under forbidden, and invalid users becomes
// "nobody,@users,nobody". An empty comment is written as a pair of quotes.
TEST_F(ShareSection, TheFifteenKeysInTheirOrder)
{
    Record r = FromPairs("public", With(kBase, {{"read list", "nobody,bob,nobody"},
                                                {"write list", "nobody,admin,nobody"},
                                                {"encryption", "show"},
                                                {"autodecrypt", "yes"},
                                                {"lenEncKey", "16"},
                                                {"fileindex", "yes"},
                                                {"ftp disable download", "yes"},
                                                {"comment", ""}}));
    ASSERT_NE(r.p, nullptr);
    // Blocked is set after the read, since no key reads it in; it changes only what the writer
    // emits.
    r.p->status |= QORV_SHARE_STATUS_BLOCKED;
    std::string text = fixture::ReadFile(Dumped(r.p));
    // Drops the global text written before the section, leaving only the share's lines.
    text = text.substr(fixture::SmbGlobal().size());
    // "valid users" joins the read and write lists in hash order.
    std::string valid = text.substr(text.find("\tvalid users="));
    // Keeps that one line with its newline, so it can be spliced into the expected text whichever
    // order the hash gave.
    valid = valid.substr(0, valid.find('\n') + 1);
    EXPECT_TRUE(valid == "\tvalid users=nobody,bob,admin,nobody\n" ||
                valid == "\tvalid users=nobody,admin,bob,nobody\n")
        << valid;
    EXPECT_EQ(text, "[public]\n"
                    "\tforbidden=nobody,nobody\n"
                    "\tinvalid users=nobody,@users,nobody\n" +
                        valid +
                        "\tcomment=\"\"\n"
                        "\tpath=/volume1/s\n"
                        "\tguest ok=yes\n"
                        "\tbrowseable=no\n"
                        "\tencryption=show\n"
                        "\tautodecrypt=yes\n"
                        "\tlenEncKey=16\n"
                        "\tfileindex=yes\n"
                        "\tmediaindex=no\n"
                        "\tedit qorvacl=no\n"
                        "\tenable recycle bin=no\n"
                        "\trecycle bin admin only=no\n"
                        "\thide unreadable=no\n"
                        "\tftp disable list=no\n"
                        "\tftp disable modify=no\n"
                        "\tftp disable download=yes\n"
                        "\tread list=nobody,bob,nobody\n"
                        "\twrite list=nobody,admin,nobody\n"
                        "\twriteable=no\n");
    // Reads back the file the dump just wrote, at the fixed path Dumped uses.
    Record again = ReadBack("/run/section.conf", "public");
    ASSERT_NE(again.p, nullptr);
    EXPECT_EQ(again.p->status, 0x47u) << "blocked is not read back; encrypted, locked, automatic, file index";
    EXPECT_EQ(again.p->fBrowseable, 1) << "\"show\" says the locked share is shown";
    EXPECT_STREQ(again.p->szInvalidUsers, "") << "the blocked share's own list was empty";
}

// An access pair outside the three known ones, and absent keys, both fall back to read-only type 1
// and leave a syslog line.
TEST_F(ShareSection, UnknownAccessPairIsLogged)
{
    Record r = FromPairs("s", With(kBase, {{"guest ok", "no"}, {"writeable", "yes"}}));
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(r.p->fType, 1);
    EXPECT_TRUE(fixture::SyslogHas("unknown error!! guest ok = no, writeable = yes"));
    // A section with only a path still makes a record. Its lists are read as empty.
    Record missing = FromPairs("s", {{"path", "/volume1/s"}});
    ASSERT_NE(missing.p, nullptr);
    EXPECT_EQ(missing.p->fType, 1);
    EXPECT_TRUE(fixture::SyslogHas("guest ok = NULL, writeable = NULL"));
    EXPECT_TRUE(fixture::SyslogHas("QORVUserGetValidUserList2 error. sz[0]=[NULL]"))
        << "an absent list is logged and read as empty";
}

// Records are refused for no path, a relative path, a bad name, an empty hash and a null name,
// each case with its own error code.
TEST_F(ShareSection, SectionsThatMakeNoRecord)
{
    // With on an empty list builds a section with only a comment and none of kBase's keys.
    Record noPath = FromPairs("s", With({}, {{"comment", "c"}}));
    EXPECT_EQ(noPath.p, nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    Record relative = FromPairs("s", With(kBase, {{"path", "volume1/s"}}));
    EXPECT_EQ(relative.p, nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_PATH_NOT_ALLOWED);
    Record badName = FromPairs("a/b", kBase);
    EXPECT_EQ(badName.p, nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_SHARE_NAME);
    Hash empty;
    EXPECT_EQ(ShareAllocFromConf("s", empty.p), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(ShareAllocFromConf(nullptr, empty.p), nullptr);
}

// Reading a section reduces lists to existing accounts. When the account database cannot be
// opened, the read gives no record and ERR_OPEN.
TEST_F(ShareSection, AccountDatabasesThatDoNotOpen)
{
    fixture::RemoveTree("/etc/passwd");
    fixture::MakeDirs("/etc/passwd"); // the user database cannot be built from a folder
    Record r = FromPairs("s", kBase);
    EXPECT_EQ(r.p, nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
}

// The list's first item becomes the bracketed header, and each later item is written on its own
// line behind a tab. An empty item becomes a line holding only a tab, and testparm must raise no
// complaint about the result.
TEST_F(ShareSection, ListSectionWrittenLineByLine)
{
    PQLIBSZLIST psl = QLIBCSzListAlloc(512);
    // A carriage return inside a line is the file's own: the file server
    // reads it as part of the line, so it is written back as it was read.
    for (const char *line :
         {"global", "workgroup = WORKGROUP", "", "; a comment", "security = user", "server string = NAS\rbox"}) {
        ASSERT_GE(QLIBCSzListPush(&psl, line), 0);
    }
    FILE *fp = fopen("/run/list.conf", "w");
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(ReservedSectionDump(fp, psl), 0);
    fclose(fp);
    QLIBCSzListFree(psl);
    EXPECT_EQ(fixture::ReadFile("/run/list.conf"),
              "[global]\n\tworkgroup = WORKGROUP\n\t\n\t; a comment\n\tsecurity = user\n\tserver string = NAS\rbox\n");
    EXPECT_EQ(fixture::RunTestparm("/run/list.conf").complaints, std::vector<std::string>{});
}

// Every hostile text must make the writer fail with ERR_BAD_PARAMETER and write nothing, so no
// partial section reaches the file.
TEST_F(ShareSection, WritersRefuseATextThatWouldEndItsLine)
{
    // Records as a damaged database file could unpack them: the writer is
    // the last gate before the configuration.
    for (const auto &c : fixture::HostileShareTexts()) {
        // Six text fields, with valid values in the name and path slots. Only the slot named by
        // the case is replaced.
        std::string fields[6] = {"s", "", "/volume1/s", "", "", ""};
        fields[c.field] = c.value;
        QORVSHARE t = fixture::ShareRecordOf(fields);
        FILE *fp = fopen("/run/share.conf", "w");
        ASSERT_NE(fp, nullptr);
        QLIBCErrSetCode(0);
        EXPECT_EQ(GeneralSectionDump(fp, &t), -1) << c.label;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << c.label;
        fclose(fp);
        EXPECT_EQ(fixture::ReadFile("/run/share.conf"), "") << c.label;
    }
    // A line feed anywhere, or a carriage return at either end of a line, is refused. The test
    // above shows a carriage return inside a line is kept.
    for (const char *line : {"workgroup = X\n[evil]", "security = user\r", "\rsecurity = user", "\n"}) {
        PQLIBSZLIST psl = QLIBCSzListAlloc(512);
        ASSERT_GE(QLIBCSzListPush(&psl, "global"), 0);
        ASSERT_GE(QLIBCSzListPush(&psl, line), 0);
        FILE *fp = fopen("/run/list.conf", "w");
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(ReservedSectionDump(fp, psl), -1) << line;
        fclose(fp);
        QLIBCSzListFree(psl);
        EXPECT_EQ(fixture::ReadFile("/run/list.conf"), "") << line;
    }
}

} // namespace
