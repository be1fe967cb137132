// The small file primitives: format checks, existence and folder tests,
// touching, temporary files and names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_file.h"

namespace
{

TEST(FilePrimitives, CheckFormatWantsKeyEqualsValueAndALineFeed)
{
    struct Case {
        const char *format;
        int ok;
    } cases[] = {
        {QLIB_INFO_FORMAT, 1}, {QLIB_KV_FORMAT, 1}, {nullptr, 1},   {"%s = %s ;\n", 1},
        {"%s:%s\n", 0},        {"%s=%s", 0},        {"=%s%s\n", 0}, {"%s=\n%s", 0},
    };
    for (const Case &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCFileCheckFormat(c.format), c.ok) << (c.format ? c.format : "(null)");
        // Only a refused format sets ERR_BAD_FORMAT; an accepted one leaves the zeroed code.
        EXPECT_EQ(QLIBCErrGet(), c.ok ? 0 : ERR_BAD_FORMAT);
    }
}

TEST(FilePrimitives, ExistAndCheckDirFollowLinks)
{
    fixture::WriteFile("/tmp/p/file", "x");
    fixture::MakeDirs("/tmp/p/dir");
    ASSERT_EQ(symlink("/tmp/p/file", "/tmp/p/lfile"), 0);
    ASSERT_EQ(symlink("/tmp/p/dir", "/tmp/p/ldir"), 0);
    ASSERT_EQ(symlink("/tmp/p/none", "/tmp/p/dangling"), 0);
    // Exist follows links: it is true for the file and for a link to it, and false for a folder or
    // a dangling link.
    EXPECT_EQ(QLIBCFileExist("/tmp/p/file"), 1);
    EXPECT_EQ(QLIBCFileExist("/tmp/p/lfile"), 1);
    EXPECT_EQ(QLIBCFileExist("/tmp/p/dir"), 0);
    EXPECT_EQ(QLIBCFileExist("/tmp/p/dangling"), 0);
    EXPECT_EQ(QLIBCFileExist(nullptr), 0);
    EXPECT_EQ(QLIBCFileCheckDir("/tmp/p/dir"), 1);
    EXPECT_EQ(QLIBCFileCheckDir("/tmp/p/ldir"), 1);
    EXPECT_EQ(QLIBCFileCheckDir("/tmp/p/file"), 0);

    // The root folder, a relative path, an empty string and null are each refused as bad
    // parameters rather than reported as absent.
    for (const char *bad : {"/", "tmp/p/dir", "", static_cast<const char *>(nullptr)}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCFileCheckDir(bad), 0);
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    // The refusal is also written to the system log together with the source file of the check.
    EXPECT_TRUE(fixture::SyslogHas("Parameters error. [0x0D00 file_check_dir.cpp:"));
}

TEST(FilePrimitives, TouchCreatesButNeverTruncates)
{
    fixture::WriteFile("/tmp/t/keep", "content");
    // Touching an existing file keeps its content.
    EXPECT_EQ(QLIBCFileTouch("/tmp/t/keep"), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/t/keep"), "content");
    EXPECT_EQ(QLIBCFileTouch("/tmp/t/new"), 0);
    EXPECT_TRUE(QLIBCFileExist("/tmp/t/new"));
    // A folder cannot be touched, and the log entry names the errno text.
    EXPECT_EQ(QLIBCFileTouch("/tmp/t"), -1);
    EXPECT_TRUE(fixture::SyslogHas("file exist: /tmp/t, errno=Is a directory"));
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileTouch(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(FilePrimitives, TempfileOpenFillsInTheTemplate)
{
    fixture::MakeDirs("/tmp/tf");
    // The six X characters are replaced in place, so the template must be a writable array and not
    // a literal.
    char szTemplate[] = "/tmp/tf/x.XXXXXX";
    FILE *fp = QLIBCFileTempfileOpen(szTemplate);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::string(szTemplate).find("XXXXXX"), std::string::npos);
    fputs("data", fp);
    fclose(fp);
    EXPECT_EQ(fixture::ReadFile(szTemplate), "data");

    // A template without the X placeholder fails as an open error.
    char szBad[] = "/tmp/tf/no-x";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileTempfileOpen(szBad), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCFileTempfileOpen(nullptr), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(FilePrimitives, TmpNameCountsPerProcess)
{
    char szBuf[64];
    // Names are the prefix, the process id, a dash and a counter that grows by one with each call
    // in this process.
    ASSERT_EQ(QLIBCFileTmpName("/tmp/.db.", szBuf, sizeof(szBuf)), 0);
    std::string first = szBuf;
    ASSERT_EQ(QLIBCFileTmpName("/tmp/.db.", szBuf, sizeof(szBuf)), 0);
    std::string pid = std::to_string(getpid());
    ASSERT_EQ(first.rfind("/tmp/.db." + pid + "-", 0), 0u) << first;
    int n = std::stoi(first.substr(first.rfind('-') + 1));
    EXPECT_EQ(std::string(szBuf), "/tmp/.db." + pid + "-" + std::to_string(n + 1));

    // The name and its NUL must fit.
    std::string expect = "p" + pid + "-" + std::to_string(n + 2);
    QLIBCErrSetCode(0);
    // The expected name for n+2 without its NUL is as long as the buffer, so for pid 1234
    // "p1234-7" needs 8 bytes, gets 7, and is refused.
    EXPECT_EQ(QLIBCFileTmpName("p", szBuf, static_cast<int>(expect.size())), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // A negative size fails, and so does a null prefix.
    EXPECT_EQ(QLIBCFileTmpName("p", szBuf, -1), -1);
    EXPECT_EQ(QLIBCFileTmpName(nullptr, szBuf, 8), -1);
}

TEST(FilePrimitives, RemoveRenameUnlinkAreTheSystemsOwn)
{
    fixture::WriteFile("/tmp/r/a", "1");
    fixture::MakeDirs("/tmp/r/empty");
    // Marks the record with a code, so the last check shows that these calls leave the record
    // alone, even when they fail.
    QLIBCErrSet(ERR_DB_END, "mark.cpp", 1);
    EXPECT_EQ(QLIBCFileRename("/tmp/r/a", "/tmp/r/b"), 0);
    EXPECT_EQ(QLIBCFileRemove("/tmp/r/empty"), 0);
    EXPECT_EQ(QLIBCFileUnlink("/tmp/r/b"), 0);
    // The second unlink fails, and errno carries the system's ENOENT.
    EXPECT_EQ(QLIBCFileUnlink("/tmp/r/b"), -1);
    EXPECT_EQ(errno, ENOENT);
    // A null path returns -1 and still leaves the marked code in place.
    EXPECT_EQ(QLIBCFileRemove(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_DB_END);
    EXPECT_FALSE(fixture::Exists("/tmp/r/empty"));
}

} // namespace
