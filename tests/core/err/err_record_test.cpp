// The error record and the two log-file helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixture.h"
#include "qlib_err.h"

TEST(ErrRecord, SuccessNeverClearsTheLastFailure)
{
    // QLIB_ERR_SET records the code with the caller's place; the checks below expect the bare file
    // name err_record_test.cpp, without any folders, and the line of this call.
    QLIB_ERR_SET(ERR_NOT_FOUND);
    // The line of the QLIB_ERR_SET call just above, taken as __LINE__ minus one, so the two lines
    // must stay next to each other.
    int line = __LINE__ - 1;
    // A successful log write is expected to leave the earlier failure's code, file and line
    // exactly as they were.
    ASSERT_EQ(QLIBCErrorLogSet("/tmp/ok.log", "fine"), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_STREQ(QLIBCErrGetFile(), "err_record_test.cpp");
    EXPECT_EQ(QLIBCErrGetLine(), line);
}

TEST(ErrRecord, SetCodeLeavesNoPlace)
{
    // Seeds a full record with a code, a file and a line, so the next call can be seen to clear
    // the place as well as replace the code.
    QLIBCErrSet(ERR_WRITE, "somewhere.cpp", 12);
    QLIBCErrSetCode(ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // SetCode sets the file to null and the line to zero instead of keeping the earlier place.
    EXPECT_EQ(QLIBCErrGetFile(), nullptr);
    EXPECT_EQ(QLIBCErrGetLine(), 0);
    // The OR_EMPTY form turns that null file into an empty string, so it can be printed without a
    // null check.
    EXPECT_STREQ(QLIB_ERR_FILE_OR_EMPTY(), "");
}

TEST(ErrRecord, ClearingWithCodeZeroKeepsTheCallersPlace)
{
    QLIB_ERR_SET(ERR_NOT_FOUND);
    // Setting ERR_NONE through the macro zeroes the code but still records this call's file,
    // unlike QLIBCErrSetCode, which leaves no place.
    QLIB_ERR_SET(ERR_NONE);
    EXPECT_EQ(QLIBCErrGet(), 0);
    EXPECT_STREQ(QLIBCErrGetFile(), "err_record_test.cpp");
}

TEST(ErrorLog, AppendsTheTextVerbatimWithOneLineFeed)
{
    fixture::WriteFile("/tmp/a.log", "first\n");
    // The text holds printf directives on purpose: they must reach the file literally, which shows
    // the text is never used as a format string.
    ASSERT_EQ(QLIBCErrorLogSet("/tmp/a.log", "100%d %s done"), 0);
    // The line goes after the existing content, with exactly one line feed added.
    EXPECT_EQ(fixture::ReadFile("/tmp/a.log"), "first\n100%d %s done\n");
}

TEST(ErrorLog, CreatesAMissingFile)
{
    // Nothing is written first, so the log file does not exist yet and has to be created.
    ASSERT_EQ(QLIBCErrorLogSet("/tmp/new.log", "line"), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/new.log"), "line\n");
}

TEST(ErrorLog, FailuresSetTheirCodes)
{
    // Null path or null text is a bad parameter; a missing folder and a path that is itself a
    // folder are both open failures.
    struct Case {
        const char *path;
        const char *text;
        int code;
    } cases[] = {
        {nullptr, "x", ERR_BAD_PARAMETER},
        {"/tmp/x.log", nullptr, ERR_BAD_PARAMETER},
        {"/tmp/no/such/folder/x.log", "x", ERR_OPEN},
        {"/tmp", "x", ERR_OPEN},
    };
    for (const Case &c : cases) {
        // Zeroing the code before each case means the next check sees only what this call set.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCErrorLogSet(c.path, c.text), -1) << (c.path ? c.path : "(null)");
        EXPECT_EQ(QLIBCErrGet(), c.code) << (c.path ? c.path : "(null)");
    }
}

TEST(ErrorLog, AFullDeviceIsAWriteFailure)
{
    // /dev/full accepts the open and refuses the data.
    QLIBCErrSetCode(0);
    // 70000 bytes is larger than a usual stdio buffer, so the data reaches the device during the
    // write itself and is refused there.
    int ret = QLIBCErrorLogSet("/dev/full", std::string(70000, 'x').c_str());
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_WRITE);
}

TEST(ErrorLog, AShortLineRefusedAtTheFlushIsAWriteFailure)
{
    // A line shorter than the stream's buffer reaches the device only when
    // it is flushed; the refusal there must not come back as success.
    QLIBCErrSetCode(0);
    // Nine bytes stay buffered until the flush, so the failure only appears at that point and must
    // still give -1.
    EXPECT_EQ(QLIBCErrorLogSet("/dev/full", "step done"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_WRITE);
}

TEST(ErrorLog, ClearEmptiesOrCreates)
{
    fixture::WriteFile("/tmp/c.log", "old content\n");
    // An existing log is cut to zero bytes and 0 is returned.
    EXPECT_EQ(QLIBCErrorLogClear("/tmp/c.log"), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/c.log"), "");
    // d.log does not exist yet; clearing it creates it as an empty file.
    EXPECT_EQ(QLIBCErrorLogClear("/tmp/d.log"), 0);
    EXPECT_TRUE(fixture::Exists("/tmp/d.log"));
}

TEST(ErrorLog, ClearOfAnUnreachablePathChangesNothing)
{
    // Marks the record with a known code and line so the checks below can show that neither clear
    // call touched it.
    QLIBCErrSet(ERR_NOT_FOUND, "mark.cpp", 7);
    // A path whose folder is missing still returns 0, and that folder is not created.
    EXPECT_EQ(QLIBCErrorLogClear("/tmp/missing/folder/x.log"), 0);
    // A null path is also reported as success rather than as a parameter error.
    EXPECT_EQ(QLIBCErrorLogClear(nullptr), 0);
    EXPECT_FALSE(fixture::Exists("/tmp/missing"));
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND);
    EXPECT_EQ(QLIBCErrGetLine(), 7);
}

TEST(ErrorLog, LogLinesCarryTheSourcePlace)
{
    // The system log entry is expected to begin with the bare file name, a colon and this line,
    // followed by the formatted text.
    QLIB_LOGERR("failed to open [%s], errno=%d", "/etc/x", 2);
    int line = __LINE__ - 1;
    EXPECT_TRUE(
        fixture::SyslogHas("err_record_test.cpp:" + std::to_string(line) + " failed to open [/etc/x], errno=2"));
}
