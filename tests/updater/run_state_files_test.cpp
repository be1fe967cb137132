// The progress file, the message file and the updater's dated log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "fixture.h"
#include "updater.h"

TEST(Progress, LinesHaveTheirFixedForm)
{
    // A line is the letter, a colon, the value, a colon and six spaces: "A:0:" plus six spaces is
    // 10 bytes.
    ASSERT_EQ(UPDTSetProgress('A', 0), 0);
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS), "A:0:      ");
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS).size(), 10u);
    ASSERT_EQ(UPDTSetProgress('P', 100), 0);
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS), "P:100:      ");
}

TEST(Progress, AShorterLineOverwritesOnlyAsFarAsItReaches)
{
    fixture::WriteFile(SZF_UPDATE_PROGRESS, "C:70:      tail");
    // The file is not truncated: the 12 bytes "A:-12:" plus six spaces cover the first 12 of the
    // old 15, leaving its last 3, "ail".
    ASSERT_EQ(UPDTSetProgress('A', -12), 0);
    // Readers take the text up to the second colon: "A:-12".
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS), "A:-12:      ail");
}

TEST(Progress, ALockHeldTooLongGivesMinusTwoAndLeavesTheFile)
{
    fixture::WriteFile(SZF_UPDATE_PROGRESS, "A:10:      ");
    int fd = open(SZF_UPDATE_PROGRESS, O_RDONLY);
    // This descriptor's exclusive flock blocks the writer's lock, so both calls give up with -2
    // without touching the text.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(UPDTSetProgress('P', 50), -2);
    EXPECT_EQ(UPDTWriteLockedFile(SZF_UPDATE_PROGRESS, "X", 0), -2);
    close(fd);
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_PROGRESS), "A:10:      ");
}

TEST(Progress, UnwritableFileGivesMinusOne)
{
    // The file cannot be opened below a missing folder, which gives -1.
    EXPECT_EQ(UPDTWriteLockedFile("/tmp/no/such/folder/progress", "A:0:      ", 1), -1);
}

TEST(Progress, ConcurrentWritersNeverLeaveATornLine)
{
    // Two processes write lines of different lengths while a third reads:
    // every read must be exactly one of the written lines.
    ASSERT_EQ(UPDTSetProgress('P', 100), 0);
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Two child processes write 3000 lines each, one 12 bytes long and one 10, while the
        // parent reads.
        writers[w] = fork();
        if (writers[w] == 0) {
            for (int i = 0; i < 3000; ++i) {
                w == 0 ? UPDTSetProgress('P', 100) : UPDTSetProgress('C', 7);
            }
            // _exit leaves the child without running the exit handlers of the copied test process.
            _exit(0);
        }
    }
    int bad = 0;
    std::string last;
    for (int i = 0; i < 3000; ++i) {
        int fd = open(SZF_UPDATE_PROGRESS, O_RDONLY);
        // The shared lock keeps the read from overlapping a writer's exclusive lock, so a torn
        // line means the writer wrote outside its lock.
        flock(fd, LOCK_SH);
        char buf[64];
        ssize_t cb = read(fd, buf, sizeof(buf));
        flock(fd, LOCK_UN);
        close(fd);
        std::string text(buf, cb > 0 ? static_cast<size_t>(cb) : 0);
        // A shorter line leaves the longer one's tail: compare up to the
        // second colon, as readers do.
        std::string head = text.substr(0, text.find(':', 2) + 1);
        if (head != "P:100:" && head != "C:7:") {
            ++bad;
            last = text;
        }
    }
    for (pid_t pid : writers) {
        int status;
        waitpid(pid, &status, 0);
    }
    EXPECT_EQ(bad, 0) << "torn progress line: [" << last << "]";
}

TEST(UpdaterLog, LinesAreDatedWithATab)
{
    // "100%d done" must appear verbatim, so the text is not used as a format, and the null message
    // adds no line, since the pattern matches exactly two lines.
    UPDTLog("Start of the update...");
    UPDTLog("100%d done");
    UPDTLog(nullptr);
    std::string log = fixture::ReadFile(SZF_UPDATE_LOG);
    std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\tStart of the update\.\.\.\n)"
                    R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\t100%d done\n)");
    EXPECT_TRUE(std::regex_match(log, line)) << log;
}

TEST(UpdaterLog, TrimEmptiesOnlyALogAboveTenThousandBytes)
{
    struct {
        size_t size;
        bool emptied;
    } cases[] = {{10000, false}, {10001, true}, {0, false}};
    for (auto c : cases) {
        fixture::WriteFile(SZF_UPDATE_LOG, std::string(c.size, 'x'));
        UPDTLogTrim();
        EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_LOG).size(), c.emptied ? 0u : c.size) << "log of " << c.size;
    }
    unlink(SZF_UPDATE_LOG);
    // Trimming a missing log must not create it.
    UPDTLogTrim();
    EXPECT_FALSE(fixture::Exists(SZF_UPDATE_LOG));
}

TEST(MessageFile, ExtraMessageIsOneQuotedKeyReplacedInPlace)
{
    ASSERT_EQ(UPDTSetExtraMessage("Please upgrade to KXM 2.2 first."), 0);
    // The second message replaces the extramsg line, so the file holds only the last one.
    ASSERT_EQ(UPDTSetExtraMessage("Please reboot the system and upgrade immediately."), 0);
    EXPECT_EQ(fixture::ReadFile(SZF_UPDATE_MESSAGE),
              "extramsg=\"Please reboot the system and upgrade immediately.\"\n");
}
