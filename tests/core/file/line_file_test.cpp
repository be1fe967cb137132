// Line files: matching, reading, replacing, inserting and deleting lines,
// replacing text throughout, reading whole files and listing folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

// Rewritten by each test before use, so cases do not depend on each other.
const char *kLineFile = "/tmp/lines.txt";

// QLIB_LINE_BEGIN and QLIB_LINE_END anchor the pattern, and END ignores a trailing line feed. With
// both, the start wins: "cab\n" fails for "ab". With 0, the pattern may be anywhere. Comment lines
// never match, NOCASE also folds É and È, an empty pattern matches any line, and flags of -1 are a
// bad parameter.
TEST(LineFile, LineMatchAtTheStartTheEndOrAnywhere)
{
    struct Case {
        const char *line;
        const char *pattern;
        int flags;
        int match;
    } cases[] = {
        {"eth0 net\n", "net", QLIB_LINE_END, 1},
        {"eth0 net", "net", QLIB_LINE_END, 1},
        {"net0\n", "net", QLIB_LINE_END, 0},
        {"bc\n", "abc", QLIB_LINE_END, 0},
        {"abc", "ab", QLIB_LINE_BEGIN, 1},
        {"cab", "ab", QLIB_LINE_BEGIN, 0},
        {"abc", "ab", 0, 1},
        {"cab", "ab", 0, 1},
        {"cab\n", "ab", QLIB_LINE_BEGIN | QLIB_LINE_END, 0}, // the start wins
        {"#x", "#x", 0, 0},
        {";x", "x", 0, 0},
        {"Café crème\n", "CAFÉ", QLIB_LINE_BEGIN | QLIB_LINE_NOCASE, 1},
        {"Café crème\n", "CRÈME", QLIB_LINE_END | QLIB_LINE_NOCASE, 1},
        {"Café crème\n", "CAFÉ", QLIB_LINE_BEGIN, 0},
        {"anything", "", 0, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QLIBCFileLineMatch(c.line, c.pattern, c.flags), c.match)
            << "[" << c.line << "] pattern [" << c.pattern << "] flags " << c.flags;
    }
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileLineMatch("a", "a", -1), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// "#a0" is skipped as a comment, and the line comes back without its line feed. "a1" returns 2 + 1
// = 3. A 2-byte buffer cannot hold it and fails with ERR_BUFFER_SIZE, as do a zero size and a null
// pattern.
TEST(LineFile, GetLineReturnsTheFirstOrLastMatch)
{
    fixture::WriteFile(kLineFile, "#a0\na1\nb\na2\n");
    char szBuf[8];
    EXPECT_EQ(QLIBCFileGetLine(kLineFile, "a", szBuf, sizeof(szBuf), 0), 3);
    EXPECT_STREQ(szBuf, "a1");
    EXPECT_EQ(QLIBCFileGetLine(kLineFile, "a", szBuf, sizeof(szBuf), QLIB_LINE_LAST), 3);
    EXPECT_STREQ(szBuf, "a2");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileGetLine(kLineFile, "z", szBuf, sizeof(szBuf), 0), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileGetLine(kLineFile, "a", szBuf, 2, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QLIBCFileGetLine(kLineFile, "a", szBuf, 0, 0), -1);
    EXPECT_EQ(QLIBCFileGetLine(kLineFile, nullptr, szBuf, 8, 0), -1);
}

// One line edit: the file before, the pattern, the new text (nullptr deletes), the flags, the
// expected return and the file after.
struct EditCase {
    const char *before;
    const char *pattern;
    const char *text;
    int flags;
    int ret;
    const char *after;
};

// Only the first match, or the last with QLIB_LINE_LAST, is replaced or deleted, and the pattern
// may match anywhere in the line ("3" hits "a3"). An unterminated last line that is replaced gets
// a line feed. No match returns 0 and leaves the file as it was.
TEST(LineFile, SetLineReplacesOrDeletesOneLine)
{
    const EditCase cases[] = {
        {"a1\na2\na3\n", "a", "new", 0, 1, "new\na2\na3\n"},
        {"a1\na2\na3\n", "a", "new", QLIB_LINE_LAST, 1, "a1\na2\nnew\n"},
        {"a1\na2\na3\n", "a", nullptr, 0, 1, "a2\na3\n"},
        {"a1\nb\na3", "3", nullptr, 0, 1, "a1\nb\n"},
        {"a1\nb", "b", "c", 0, 1, "a1\nc\n"},
        {"a1\n", "z", "c", 0, 0, "a1\n"},
        {"a1\na2", "a", nullptr, QLIB_LINE_LAST, 1, "a1\n"},
        {"k=1\nk=2", "2", "z", QLIB_LINE_END, 1, "k=1\nz\n"},
        {"", "a", "b", 0, 0, ""},
    };
    for (const EditCase &c : cases) {
        fixture::WriteFile(kLineFile, c.before);
        EXPECT_EQ(QLIBCFileSetLine(kLineFile, c.pattern, c.text, c.flags), c.ret) << c.before;
        EXPECT_EQ(fixture::ReadFile(kLineFile), c.after) << c.before;
    }
    // A line is matched up to its first NUL byte and kept whole otherwise.
    fixture::WriteFile(kLineFile, std::string("x\0b\nab\n", 7));
    EXPECT_EQ(QLIBCFileSetLine(kLineFile, "b", "new", 0), 1);
    EXPECT_EQ(fixture::ReadFile(kLineFile), std::string("x\0b\nnew\n", 8));
    // A missing file is created holding the text, even though no line can match the pattern.
    EXPECT_EQ(QLIBCFileSetLine("/tmp/new.txt", "x", "first", 0), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/new.txt"), "first\n");
}

// 0 inserts before the match and QLIB_LINE_AFTER inserts after it. A null pattern means the top of
// the file, or the end with AFTER. LAST inserts before the last match. No match gives 0 with no
// change, and inserting before an unterminated "b" leaves it unterminated.
TEST(LineFile, AddLineInsertsBeforeOrAfterTheMatchOrAtEitherEnd)
{
    const EditCase cases[] = {
        {"a\nb\nc\n", "b", "new", QLIB_LINE_AFTER, 1, "a\nb\nnew\nc\n"},
        {"a\nb\nc\n", "b", "new", 0, 1, "a\nnew\nb\nc\n"},
        {"a\nb\nc\n", nullptr, "new", 0, 1, "new\na\nb\nc\n"},
        {"a\nb\nc\n", nullptr, "new", QLIB_LINE_AFTER, 1, "a\nb\nc\nnew\n"},
        {"x1\nx2\n", "x", "new", QLIB_LINE_LAST, 1, "x1\nnew\nx2\n"},
        {"x1\nx2\n", "z", "new", 0, 0, "x1\nx2\n"},
        {"", nullptr, "new", 0, 1, "new\n"},
        // A last line without its line feed stays a line of its own.
        {"a\nb", nullptr, "new", QLIB_LINE_AFTER, 1, "a\nb\nnew\n"},
        {"a\nb", "b", "new", QLIB_LINE_AFTER, 1, "a\nb\nnew\n"},
        {"a\nb", "b", "new", 0, 1, "a\nnew\nb"},
    };
    for (const EditCase &c : cases) {
        fixture::WriteFile(kLineFile, c.before);
        EXPECT_EQ(QLIBCFileAddLine(kLineFile, c.pattern, c.text, c.flags), c.ret)
            << "[" << c.before << "] pattern " << (c.pattern ? c.pattern : "(none)");
        EXPECT_EQ(fixture::ReadFile(kLineFile), c.after)
            << "[" << c.before << "] pattern " << (c.pattern ? c.pattern : "(none)");
    }
    EXPECT_EQ(QLIBCFileAddLine("/tmp/new.txt", "x", "first", 0), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/new.txt"), "first\n");
}

// Four different editors in a row must each keep mode 0604 and owner 7:8.
TEST(LineFile, EditsKeepModeAndLeaveNoTemporaryFile)
{
    fixture::MakeDirs("/tmp/le");
    fixture::WriteFile("/tmp/le/f", "a\nb\n", 0604);
    ASSERT_EQ(chown("/tmp/le/f", 7, 8), 0);
    EXPECT_EQ(QLIBCFileAddLine("/tmp/le/f", "a", "x", 0), 1);
    EXPECT_EQ(QLIBCFileSetLine("/tmp/le/f", "b", "y", 0), 1);
    EXPECT_EQ(QLIBCFileRemoveLine("/tmp/le/f", "x"), 1);
    EXPECT_EQ(QLIBCFileReplaceSubStr("/tmp/le/f", "y", "z"), 1);
    EXPECT_EQ(fixture::ReadFile("/tmp/le/f"), "a\nz\n");
    struct stat st;
    ASSERT_EQ(stat("/tmp/le/f", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_uid, 7u);
    EXPECT_EQ(st.st_gid, 8u);
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    // A count of 1 means f is alone in the folder, so no temporary copy was left beside it.
    EXPECT_EQ(QLIBCFileEnumDir("/tmp/le", nullptr, &psl, 0), 1) << "a temporary file was left beside the file";
    QLIBCSzListFree(psl);
}

// Only whole lines equal to "x" go, counting the unterminated last one. "x " and "X" stay, so 2
// are removed and the file ends with "y\n".
TEST(LineFile, RemoveLineDeletesExactLinesOnly)
{
    fixture::WriteFile(kLineFile, "x\nx \nX\ny\nx");
    EXPECT_EQ(QLIBCFileRemoveLine(kLineFile, "x"), 2);
    EXPECT_EQ(fixture::ReadFile(kLineFile), "x \nX\ny\n");
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileRemoveLine(kLineFile, "absent"), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    // A marker set on purpose: a missing file gives -1 without replacing it, as RemoveKey does.
    QLIBCErrSet(ERR_DB_END, "mark.cpp", 1);
    EXPECT_EQ(QLIBCFileRemoveLine("/tmp/none", "x"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_DB_END);
}

// The return counts replacements. Matching runs left to right without overlap, so "aaa" with "aa"
// gives "ba". Inserted text is not scanned again, so "a" to "aa" makes 3 replacements and no more.
// An empty replacement deletes, and a pattern spanning a line break never matches.
TEST(LineFile, ReplaceSubStrReplacesWithoutOverlapOrRescanning)
{
    struct Case {
        const char *before;
        const char *old;
        const char *repl;
        int ret;
        const char *after;
    } cases[] = {
        {"aaa\n", "aa", "b", 1, "ba\n"},
        {"a-a\na\n", "a", "aa", 3, "aa-aa\naa\n"},
        {"one two\n", "two", "", 1, "one \n"},
        {"a\nb\n", "a\nb", "x", 0, "a\nb\n"}, // never across a line break
    };
    for (const auto &c : cases) {
        fixture::WriteFile(kLineFile, c.before);
        EXPECT_EQ(QLIBCFileReplaceSubStr(kLineFile, c.old, c.repl), c.ret) << c.before;
        EXPECT_EQ(fixture::ReadFile(kLineFile), c.after) << c.before;
    }
    QLIBCErrSetCode(0);
    // An empty search text is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCFileReplaceSubStr(kLineFile, "", "x"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

// Lines are appended after the list's existing "kept" item, with their line feeds. An empty line
// is "\n". The 1500-character line splits into 1023 characters and then 477 with the line feed, as
// the numbers here show. An unterminated last line stays "last". The call returns 0 on success.
TEST(LineFile, ReadLinesKeepsLineFeedsAndSplitsLongLines)
{
    fixture::WriteFile(kLineFile, "a\n\n" + std::string(1500, 'x') + "\nlast");
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    QLIBCSzListPush(&psl, "kept");
    ASSERT_EQ(QLIBCFileReadLines(kLineFile, &psl), 0);
    std::vector<std::string> items = fixture::ListItems(psl);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], "kept");
    EXPECT_EQ(items[1], "a\n");
    EXPECT_EQ(items[2], "\n");
    EXPECT_EQ(items[3], std::string(1023, 'x'));
    EXPECT_EQ(items[4], std::string(477, 'x') + "\n");
    EXPECT_EQ(items[5], "last");
    QLIBCSzListFree(psl);
}

// Symbolic links count as what they point to: linkdir is a folder and link.conf a file. The
// dangling link appears in neither kind, not even with flags 0. The pattern takes the same LINE
// flags as LineMatch, and the return is the number of names listed.
TEST(LineFile, EnumDirListsTheAskedKindsFollowingLinks)
{
    fixture::MakeDirs("/tmp/d/sub");
    fixture::MakeDirs("/tmp/d/other");
    fixture::WriteFile("/tmp/d/file.conf", "");
    fixture::WriteFile("/tmp/d/notes.txt", "");
    ASSERT_EQ(symlink("/tmp/d/sub", "/tmp/d/linkdir"), 0);
    ASSERT_EQ(symlink("/tmp/d/file.conf", "/tmp/d/link.conf"), 0);
    ASSERT_EQ(symlink("/tmp/d/none", "/tmp/d/dangling"), 0);
    struct Case {
        const char *pattern;
        int flags;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, QLIB_DIR_FOLDERS, {"linkdir", "other", "sub"}},
        {nullptr, QLIB_DIR_FILES, {"file.conf", "link.conf", "notes.txt"}},
        {nullptr, 0, {"file.conf", "link.conf", "linkdir", "notes.txt", "other", "sub"}},
        {".conf", QLIB_DIR_FILES | QLIB_LINE_END, {"file.conf", "link.conf"}},
        {"SU", QLIB_LINE_NOCASE, {"sub"}},
    };
    for (const Case &c : cases) {
        PQLIBSZLIST psl = QLIBCSzListAlloc(0);
        EXPECT_EQ(QLIBCFileEnumDir("/tmp/d", c.pattern, &psl, c.flags), static_cast<int>(c.names.size()));
        std::vector<std::string> names = fixture::ListItems(psl);
        // Sorted because readdir gives no fixed order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names) << "flags " << c.flags;
        QLIBCSzListFree(psl);
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(0);
    QLIBCErrSetCode(0);
    // A missing folder fails with -1 and ERR_OPEN.
    EXPECT_EQ(QLIBCFileEnumDir("/tmp/none", nullptr, &psl, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    QLIBCSzListFree(psl);
}

} // namespace
