// Section files: which lines are headers, reading a section, appending,
// replacing, renaming and removing sections, and writing a hash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"
#include "szhash_of.h"

namespace
{

// Every test that uses this path writes it first, so no test depends on what another left there.
const char *kSectionFile = "/tmp/sec.conf";

TEST(SectionFile, HeaderTests)
{
    struct Case {
        const char *line;
        int isHeader;
        int matchesA;
    } cases[] = {
        {"[a]\n", 1, 1}, {"[a] \t\r\n", 1, 1}, {"[a] x\n", 0, 0}, {"[]\n", 1, 0}, {" [a]\n", 0, 0}, {"[ab]\n", 1, 0},
        {"[A]\n", 1, 0}, {"[a]]\n", 1, 0},     {"[\n", 0, 0},     {"]\n", 0, 0},  {"[a\n", 0, 0},   {"[a]", 1, 1},
    };
    // The cases fix the header rule. A header begins with '[' in the first byte, its name runs to
    // the last ']', and only spaces, tabs, "\r" and "\n" may follow it. So "[a] x" and " [a]" are
    // not headers, while "[a]]" is one named "a]". Names compare case-sensitively, "[]" is a
    // header with an empty name, and a header needs no newline.
    for (const Case &c : cases) {
        // The length is passed apart from the text, so each case hands over its whole line,
        // newline included.
        int cb = static_cast<int>(strlen(c.line));
        EXPECT_EQ(QLIBCFileIsSectionLine(c.line, cb), c.isHeader) << c.line;
        EXPECT_EQ(QLIBCFileMatchSection(c.line, cb, "a"), c.matchesA) << c.line;
    }
    // An empty wanted name matches the empty header "[]".
    EXPECT_EQ(QLIBCFileMatchSection("[]\n", 3, ""), 1);
    QLIBCErrSetCode(0);
    // A null line is refused with -1 and ERR_BAD_PARAMETER rather than read as a non-match.
    EXPECT_EQ(QLIBCFileMatchSection(nullptr, 3, "a"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(SectionFile, EnumListsSectionNamesInFileOrder)
{
    // Lines before any header, " [no]" and "[c] d" are not headers. " a " keeps the spaces inside
    // its brackets and drops the one after them. The repeated [b] is listed twice, giving 4 names.
    fixture::WriteFile(kSectionFile, "x=1\n[b]\nk=v\n[ a ] \n[]\n [no]\n[c] d\n[b]\n");
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    EXPECT_EQ(QLIBCFileEnumSection(kSectionFile, &psl), 4);
    EXPECT_STREQ(QLIBCSzListGet(psl, 0), "b");
    EXPECT_STREQ(QLIBCSzListGet(psl, 1), " a ");
    EXPECT_STREQ(QLIBCSzListGet(psl, 2), "");
    EXPECT_STREQ(QLIBCSzListGet(psl, 3), "b");

    // A name of 1100 characters makes the whole enumeration fail with -1 rather than come back cut
    // short.
    fixture::WriteFile(kSectionFile, "[" + std::string(1100, 'n') + "]\n");
    EXPECT_EQ(QLIBCFileEnumSection(kSectionFile, &psl), -1);
    QLIBCSzListFree(psl);
}

TEST(SectionFile, GetSectionReadsTheFirstSectionOfItsName)
{
    // Only the first [s] counts: "k=outside" comes before it and "late=1" sits in the second [s].
    // In its body, k keeps its last value "2" and "#x=1" is read as key "#x". "no pair" has no '='
    // and " = v" has an empty key, so both are skipped. q is trimmed and unquoted, which leaves 3
    // keys.
    fixture::WriteFile(kSectionFile,
                       "k=outside\n[s]\nk=1\nk=2\n#x=1\nno pair\n = v\n q = \"two words\" \n[t]\nk=3\n[s]\nlate=1\n");
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    EXPECT_EQ(QLIBCFileGetSection(kSectionFile, "s", &psh), 3);
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "k"), "2");
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "#x"), "1");
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "q"), "two words");
    EXPECT_EQ(QLIBCSzHashGetValue(psh, "late"), nullptr);
    QLIBCSzHashFree(psh);

    psh = QLIBCSzHashAlloc(0);
    // A section the file lacks gives 0 keys, not an error; an unopenable file gives -1 with
    // ERR_OPEN.
    EXPECT_EQ(QLIBCFileGetSection(kSectionFile, "missing", &psh), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileGetSection("/tmp/none", "s", &psh), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    QLIBCSzHashFree(psh);
}

TEST(SectionFile, GetSectionValueCutsToTheBuffer)
{
    fixture::WriteFile(kSectionFile, "[s]\nk=abcd\n[empty]\n[t]\n");
    char szBuf[3] = {};
    // A buffer of 3 holds "ab" and its terminator, and the cut value still returns 0.
    EXPECT_EQ(QLIBCFileGetSectionValue(kSectionFile, "s", "k", szBuf, sizeof(szBuf)), 0);
    EXPECT_STREQ(szBuf, "ab");
    struct Case {
        const char *section;
        const char *key;
        int code;
    } cases[] = {{"s", "absent", ERR_NOT_FOUND}, {"empty", "k", ERR_NO_SECTION}, {"none", "k", ERR_NO_SECTION}};
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCFileGetSectionValue(kSectionFile, c.section, c.key, szBuf, sizeof(szBuf)), -1);
        EXPECT_EQ(QLIBCErrGet(), c.code) << c.section;
    }
    QLIBCErrSetCode(0);
    // A zero-sized buffer is refused, and the log names the checked condition and the value.
    EXPECT_EQ(QLIBCFileGetSectionValue(kSectionFile, "s", "k", szBuf, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (0 < cbValue)=[0]"));
}

TEST(SectionFile, AddSectionAppendsOnALineOfItsOwnUnlessItExists)
{
    PQLIBSZHASH psh = SzHashOf({{"k", "v"}});
    struct Case {
        const char *before;
        const char *after;
    } cases[] = {
        {"", "\n[new]\nk=v\n"},
        {"[a]\nx=1\n", "[a]\nx=1\n[new]\nk=v\n"},
        {"[a]\nx=1", "[a]\nx=1\n[new]\nk=v\n"},
    };
    // An empty file gets a blank line before the new header. A file ending in a newline gets the
    // section right after it. A file without one has the newline added first. With no format, each
    // pair is written as key=value.
    for (const Case &c : cases) {
        fixture::WriteFile(kSectionFile, c.before);
        EXPECT_EQ(QLIBCFileAddSection(kSectionFile, "new", psh, nullptr), 1);
        EXPECT_EQ(fixture::ReadFile(kSectionFile), c.after);
    }
    // Present: nothing is written.
    EXPECT_EQ(QLIBCFileAddSection(kSectionFile, "new", psh, nullptr), 0);
    EXPECT_EQ(fixture::ReadFile(kSectionFile), "[a]\nx=1\n[new]\nk=v\n");
    // Missing: created.
    EXPECT_EQ(QLIBCFileAddSection("/tmp/created.conf", "s", psh, "%s=\"%s\"\n"), 1);
    // A file that did not exist is filled the way an empty one is extended, blank line first, and
    // the given format quotes the value.
    EXPECT_EQ(fixture::ReadFile("/tmp/created.conf"), "\n[s]\nk=\"v\"\n");
    QLIBCSzHashFree(psh);
}

TEST(SectionFile, RemoveSectionKeepsTheCommentsOfItsBody)
{
    fixture::WriteFile(kSectionFile, "top=1\n[a]\nx=1\n[b]\n# note\ny=2\n;more\n[c]\nz=3\n");
    // Only the header and the key lines of [b] go. "# note" and ";more" stay, so they now end
    // [a]'s body.
    EXPECT_EQ(QLIBCFileRemoveSection(kSectionFile, "b"), 1);
    EXPECT_EQ(fixture::ReadFile(kSectionFile), "top=1\n[a]\nx=1\n# note\n;more\n[c]\nz=3\n");
}

TEST(SectionFile, SetSectionReplacesEveryOccurrenceAndCanRename)
{
    fixture::WriteFile(kSectionFile, "[s]\nold=1\n# c\n[t]\nk=2\n[s] \nold=3\n", 0600);
    PQLIBSZHASH psh = SzHashOf({{"new", "n"}});
    // Both [s] bodies get the hash. The "[s] " header is rewritten without its trailing space, and
    // "# c" stays in the first body.
    EXPECT_EQ(QLIBCFileSetSection(kSectionFile, "s", nullptr, psh, nullptr), 1);
    EXPECT_EQ(fixture::ReadFile(kSectionFile), "[s]\nnew=n\n# c\n[t]\nk=2\n[s]\nnew=n\n");
    // The third argument renames [t] to [u] while its body is replaced using the quoting format;
    // both [s] sections stay as they were.
    EXPECT_EQ(QLIBCFileSetSection(kSectionFile, "t", "u", psh, "%s = \"%s\"\n"), 1);
    EXPECT_EQ(fixture::ReadFile(kSectionFile), "[s]\nnew=n\n# c\n[u]\nnew = \"n\"\n[s]\nnew=n\n");
    struct stat st;
    ASSERT_EQ(stat(kSectionFile, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    QLIBCErrSetCode(0);
    // A null hash is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCFileSetSection(kSectionFile, "s", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    // A missing section returns 0 with ERR_NOT_FOUND set, not -1.
    EXPECT_EQ(QLIBCFileModifySection(kSectionFile, "missing", nullptr, psh, 1, nullptr), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    // A bad format fails the rewrite, and the file stays as it was.
    std::string before = fixture::ReadFile(kSectionFile);
    // The format has no '=', the same refusal QLIBCSzHashToFile makes in the last test of the
    // first group.
    EXPECT_EQ(QLIBCFileSetSection(kSectionFile, "s", nullptr, psh, "%s:%s\n"), -1);
    EXPECT_EQ(fixture::ReadFile(kSectionFile), before);
    QLIBCSzHashFree(psh);
}

TEST(SectionFile, SetSectionValueChangesOneKeyOfAnExistingSection)
{
    fixture::WriteFile(kSectionFile, "[s]\na=1\nb=2\n[empty]\n");
    // The format writes b unquoted. Reading back shows a unchanged and the section still at 2
    // keys.
    ASSERT_EQ(QLIBCFileSetSectionValue(kSectionFile, "s", "b", "20", "%s=%s\n"), 0);
    PQLIBSZHASH psh = QLIBCSzHashAlloc(0);
    EXPECT_EQ(QLIBCFileGetSection(kSectionFile, "s", &psh), 2);
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "a"), "1");
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "b"), "20");
    QLIBCSzHashFree(psh);
    // Only a section that holds keys takes a value: the empty [empty] fails like the absent
    // [none].
    EXPECT_EQ(QLIBCFileSetSectionValue(kSectionFile, "empty", "k", "v", "%s=%s\n"), -1);
    EXPECT_EQ(QLIBCFileSetSectionValue(kSectionFile, "none", "k", "v", "%s=%s\n"), -1);
    // A null format is refused here, whereas QLIBCFileAddSection and QLIBCSzHashToFile fall back
    // to key=value.
    EXPECT_EQ(QLIBCFileSetSectionValue(kSectionFile, "s", "k", "v", nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (NULL != szFormat)=[0]"));
}

TEST(SectionFile, HashToFileRefusesAFormatWithoutEqualsSign)
{
    fixture::WriteFile(kSectionFile, "");
    // Opening with "w" truncates the file, so the final read shows only what the calls below
    // wrote.
    FILE *fp = fopen(kSectionFile, "w");
    PQLIBSZHASH psh = SzHashOf({{"k", "v"}});
    QLIBCErrSetCode(0);
    // A format without '=' is refused before anything is written, so this call leaves no header in
    // the file.
    EXPECT_EQ(QLIBCSzHashToFile(fp, "s", psh, "%s:%s\n"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // With no section, hash or format, the call writes nothing and still returns 0.
    EXPECT_EQ(QLIBCSzHashToFile(fp, nullptr, nullptr, nullptr), 0);
    // A null format falls back to key=value, and unlike QLIBCFileAddSection no blank line precedes
    // the header.
    EXPECT_EQ(QLIBCSzHashToFile(fp, "s", psh, nullptr), 0);
    fclose(fp);
    EXPECT_EQ(fixture::ReadFile(kSectionFile), "[s]\nk=v\n");
    QLIBCSzHashFree(psh);
}

} // namespace

namespace
{

// A replaced section keeps the order of the keys it held, each with its new
// value; keys it did not hold follow. Writing back what was read changes
// no byte, so repeated rewrites never shuffle a file.
TEST(SectionFile, AReplacedSectionKeepsTheOrderOfItsKeys)
{
    const char *kOrdered = "/tmp/order.conf";
    fixture::WriteFile(kOrdered, "[g]\n\tworkgroup=CORP\n\tsecurity=ads\n# note\n\trealm=R\n[s]\n\tpath=/v\n");
    PQLIBSZHASH psh = QLIBCSzHashAlloc(1024);
    // "# note" is not a key, so [g] reads as 3 keys.
    ASSERT_EQ(QLIBCFileGetSection(kOrdered, "g", &psh), 3);
    QLIBCSzHashSetValue(&psh, "admin users", "@CORP\\Domain Admins");
    QLIBCSzHashSetValue(&psh, "security", "domain");
    QLIBCSzHashRemoveKey(psh, "realm");
    // workgroup and security keep their places, security with its new value, and realm's line
    // goes. "admin users", which [g] did not hold, lands right after security and ahead of "#
    // note".
    ASSERT_EQ(QLIBCFileSetSection(kOrdered, "g", nullptr, psh, "\t%s=%s\n"), 1);
    const std::string once = "[g]\n\tworkgroup=CORP\n\tsecurity=domain\n\tadmin users=@CORP\\Domain Admins\n# note\n"
                             "[s]\n\tpath=/v\n";
    EXPECT_EQ(fixture::ReadFile(kOrdered), once);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(QLIBCFileSetSection(kOrdered, "g", nullptr, psh, "\t%s=%s\n"), 1);
        EXPECT_EQ(fixture::ReadFile(kOrdered), once);
    }
    QLIBCSzHashFree(psh);
}

} // namespace
