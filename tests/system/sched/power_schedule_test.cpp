// The power schedule "/etc/power_sched.conf": packed entries, one section
// written while the other is kept, how a section ends, the entries
// refused, and a write that fails leaving the old schedule whole.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_sched.h"

namespace
{

// Every test in this file rewrites this one schedule file, so each test first writes the content
// it needs.
const std::string kFile = "/etc/power_sched.conf";

// Each entry is rendered as "enabled/mask/hour:minute " with a trailing space. This lets a whole
// list be compared as one string, and an empty list renders as "".
std::string Entries(const std::vector<QORVPOWERSCHEDULE> &entries)
{
    std::string text;
    for (const QORVPOWERSCHEDULE &e : entries) {
        text += std::to_string(e.ucEnabled) + "/" + std::to_string(e.ucWdayMask) + "/" + std::to_string(e.ucHour) +
                ":" + std::to_string(e.ucMinute) + " ";
    }
    return text;
}

// The buffer holds one entry more than QORV_POWER_SCHED_MAX and is then cut to the count Get
// returns. A negative return becomes an empty vector, so a failed read compares equal to "".
std::vector<QORVPOWERSCHEDULE> Read(int bOff, int nMax = QORV_POWER_SCHED_MAX)
{
    std::vector<QORVPOWERSCHEDULE> entries(QORV_POWER_SCHED_MAX + 1);
    int n = QORVPowerScheduleGet(bOff, nMax, entries.data());
    entries.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return entries;
}

// Files "power_sched.conf.*" beside the schedule.
std::vector<std::string> WorkFiles()
{
    std::vector<std::string> names;
    DIR *pDir = opendir("/etc");
    // The next entry is read only when opendir succeeded. A folder that cannot be opened ends the
    // loop at once and yields an empty list.
    while (struct dirent *pEntry = pDir ? readdir(pDir) : nullptr) {
        // 17 is the length of "power_sched.conf.", so any name that starts with the schedule name
        // and a dot is counted, whatever its suffix.
        if (strncmp(pEntry->d_name, "power_sched.conf.", 17) == 0) {
            names.emplace_back(pEntry->d_name);
        }
    }
    if (pDir) {
        closedir(pDir);
    }
    return names;
}

TEST(PowerSchedule, EntriesArePackedIntoOneNumber)
{
    QORVPOWERSCHEDULE entry = {1, 127, 7, 30};
    ASSERT_EQ(QORVPowerScheduleSet(0, 1, &entry), 1);
    // The entry packs as enabled<<24 | mask<<16 | hour<<8 | minute, so (1<<24)+(127<<16)+(7<<8)+30
    // = 16777216+8323072+1792+30 = 25102110. The off header is written even though that section is
    // empty.
    EXPECT_EQ(fixture::ReadFile(kFile), "[Power On schedule]\n25102110\n[Power Off schedule]\n");
    EXPECT_EQ(Entries(Read(0)), "1/127/7:30 ");

    // Packing keeps each field's own bits; other field numbers change nothing.
    uint32_t word = 0xffffffff;
    PowerSchedIEntryPack(&word, QORV_POWER_FIELD_HOUR, 0x21);
    // Only the hour bits change: 0x21 keeps its low five bits, 0x01, in bits 8 to 12. The top
    // three bits of that byte stay set, which gives 0xe1 there.
    EXPECT_EQ(word, 0xffffe1ffu);
    // Field number 4 is not the hour field used above, and packing with it leaves the word exactly
    // as it was.
    PowerSchedIEntryPack(&word, 4, 0);
    EXPECT_EQ(word, 0xffffe1ffu);

    // The reader takes whole bytes of the number.
    fixture::WriteFile(kFile,
                       "[Power On schedule]\n" + std::to_string((2 << 24) | (0xff << 16) | (31 << 8) | 63) + "\n");
    // Hour 31 and minute 63 come back as written, so the reader applies no range check to a byte
    // it extracts.
    EXPECT_EQ(Entries(Read(0)), "2/255/31:63 ");
}

TEST(PowerSchedule, WritingOneSectionKeepsTheOther)
{
    fixture::WriteFile(kFile, "[Power On schedule]\n25102110\n[Power Off schedule]\n16843032\n16908288\n", 0640);
    std::vector<QORVPOWERSCHEDULE> on = {{1, 62, 6, 0}, {1, 65, 9, 15}, {0, 127, 23, 59}};
    // The return counts every entry in the file after the write, not just the ones passed in.
    ASSERT_EQ(QORVPowerScheduleSet(0, 3, on.data()), 5) << "three on-entries and the two off-entries";
    EXPECT_EQ(Entries(Read(0)), Entries(on));
    // 16843032 is (1<<24)|(1<<16)|(1<<8)|24 and 16908288 is (1<<24)|(2<<16), so the off-section
    // reads back unchanged.
    EXPECT_EQ(Entries(Read(1)), "1/1/1:24 1/2/0:0 ");
    EXPECT_EQ(fixture::ReadFile(kFile), "[Power On schedule]\n" + std::to_string((1 << 24) | (62 << 16) | (6 << 8)) +
                                            "\n" + std::to_string((1 << 24) | (65 << 16) | (9 << 8) | 15) + "\n" +
                                            std::to_string((127 << 16) | (23 << 8) | 59) +
                                            "\n[Power Off schedule]\n16843032\n16908288\n");
    struct stat st;
    ASSERT_EQ(stat(kFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its mode";

    // A zero count with a null array clears the section; the 3 returned is the on-entries left in
    // the file.
    ASSERT_EQ(QORVPowerScheduleSet(1, 0, nullptr), 3) << "emptying the off-section keeps the on-entries";
    EXPECT_EQ(Entries(Read(1)), "");
    EXPECT_EQ(Entries(Read(0)), Entries(on));
}

TEST(PowerSchedule, ASectionEndsAtAnEmptyLineOrTheNextHeader)
{
    // The off section has an empty line after its first entry, and the on section holds a comment
    // line and is followed by an "[other]" header.
    fixture::WriteFile(kFile, "[Power Off schedule]\n16843032\n\n16908288\n"
                              "[Power On schedule]\n# comment\n25102110\n16843032\n16908288\n[other]\n1\n");
    EXPECT_EQ(Entries(Read(1)), "1/1/1:24 ") << "entries after the empty line are not read";
    EXPECT_EQ(Entries(Read(0)), "1/127/7:30 1/1/1:24 1/2/0:0 ") << "other lines are skipped";
    EXPECT_EQ(Entries(Read(0, 2)), "1/127/7:30 1/1/1:24 ") << "at most nMax entries";

    fixture::WriteFile(kFile, "[Power On schedule]\n25102110\n");
    // A file without the requested header fails the read just as a missing file does.
    EXPECT_EQ(QORVPowerScheduleGet(1, 10, std::vector<QORVPOWERSCHEDULE>(10).data()), -1) << "no such section";
    unlink(kFile.c_str());
    EXPECT_EQ(QORVPowerScheduleGet(0, 10, std::vector<QORVPOWERSCHEDULE>(10).data()), -1) << "no file";

    // A missing file or section holds no entries to keep.
    QORVPOWERSCHEDULE entry = {1, 127, 7, 30};
    EXPECT_EQ(QORVPowerScheduleSet(1, 1, &entry), 1);
    // The on header is written first and left empty, even though only the off section was set.
    EXPECT_EQ(fixture::ReadFile(kFile), "[Power On schedule]\n[Power Off schedule]\n25102110\n");
}

TEST(PowerSchedule, EntriesTheReaderCouldNotKeepAreRefused)
{
    const std::string old = "[Power On schedule]\n25102110\n[Power Off schedule]\n16843032\n";
    std::vector<QORVPOWERSCHEDULE> many(101, QORVPOWERSCHEDULE{1, 127, 1, 0});
    struct Case {
        const char *what;
        int nEntries;
        std::vector<QORVPOWERSCHEDULE> entries;
    } cases[] = {
        {"101 entries", 101, many},
        {"hour 24", 1, {{1, 127, 24, 0}}},
        {"minute 60", 1, {{1, 127, 23, 60}}},
        {"a negative count", -1, {{1, 127, 1, 0}}},
    };
    for (const Case &c : cases) {
        // Each case starts from the same file and a cleared error code, so the code checked is the
        // one this call set.
        fixture::WriteFile(kFile, old);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVPowerScheduleSet(1, c.nEntries, c.entries.data()), -1) << c.what;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << c.what;
        EXPECT_EQ(fixture::ReadFile(kFile), old) << c.what;
    }
    many.resize(100);
    // 100 entries are accepted; the return of 101 also counts the one on-entry kept from the old
    // file.
    EXPECT_EQ(QORVPowerScheduleSet(1, 100, many.data()), 101);
    EXPECT_EQ(Read(1).size(), 100u) << "100 entries are read back whole";
}

TEST(PowerSchedule, AFailedWriteLeavesTheOldSchedule)
{
    const std::string old = "[Power On schedule]\n25102110\n[Power Off schedule]\n16843032\n";
    fixture::WriteFile(kFile, old);
    // A planted link at the old fixed work file name is never followed.
    fixture::WriteFile("/etc/victim", "victim\n");
    // The link stands where a work file would go, and /etc/victim must come through the failed
    // write unchanged.
    ASSERT_EQ(symlink("/etc/victim", "/tmp/power_sched.conf.tmp"), 0);

    // Writes beyond 16 bytes fail (EFBIG) for this process only.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    (void)signal(SIGXFSZ, SIG_IGN);
    // 16 bytes is less than the new file's text, so the write fails partway. SIGXFSZ is ignored so
    // that passing the limit returns an error instead of ending the process.
    struct rlimit small = {16, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QORVPOWERSCHEDULE entry = {1, 127, 7, 30};
    int ret = QORVPowerScheduleSet(0, 1, &entry);
    // The limit and signal handler are restored before any expectation, so the test framework's
    // own output and later tests write normally.
    setrlimit(RLIMIT_FSIZE, &saved);
    (void)signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(ret, -1);
    EXPECT_EQ(fixture::ReadFile(kFile), old);
    EXPECT_EQ(fixture::ReadFile("/etc/victim"), "victim\n");
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{}) << "the temporary file is removed";

    // A schedule that cannot be read is not replaced by half of it.
    unlink(kFile.c_str());
    // A folder at the schedule path cannot be read as a file, so the write is refused and the
    // folder stays.
    fixture::MakeDirs(kFile);
    EXPECT_EQ(QORVPowerScheduleSet(0, 1, &entry), -1);
    struct stat st;
    ASSERT_EQ(stat(kFile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

} // namespace
