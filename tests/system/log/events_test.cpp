// The logging call, its settings, the event texts, the forwarding to the
// syslog daemon and the export of a log as text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_log.h"
#include "qlib_err.h"
#include "qorv_log.h"

namespace
{

// Ids are written in hex and looked up by those digits: 0x11300005 is key 11300005 in section
// 11300000, as the syslog messages for missing keys and sections show.
constexpr uint32_t kDiskFull = 0x11300005;
constexpr uint32_t kBackupDone = 0x12100002;

// Event texts in English and Chinese.
void Texts()
{
    // Section 11000000 names the levels by level number. Level 2 (QORV_LOG_WARN in the export
    // test) is key 11000002, Warning; a level with no key, such as 9, exports as Unknown.
    fixture::EventTexts("enu", {{"11000000", {{"11000001", "Info"}, {"11000002", "Warning"}, {"11000003", "Error"}}},
                                {"11300000", {{"11300005", "Volume @1 on @2 is full"}}},
                                {"12100000", {{"12100002", "Backup task @1 finished"}}}});
    // The Chinese sentence names @2 before @1, so each argument goes where its placeholder stands,
    // not in argument order.
    fixture::EventTexts("cht", {{"11000000", {{"11000001", "資訊"}, {"11000002", "警告"}, {"11000003", "錯誤"}}},
                                {"11300000", {{"11300005", "@2 上的儲存空間 @1 已滿"}}},
                                {"12100000", {{"12100002", "備份工作 @1 已完成"}}}});
}

// Replaces the settings with text and turns remote logging off by removing its settings file. It
// also sets the user recorded with each event to tester, and drops the sentence cache so that
// texts written since are read again.
void WriteLogSettings(const std::string &text)
{
    fixture::WriteFile("/etc/qorvlog.conf", text);
    unlink("/etc/qorvsyslog.conf");
    setenv("USERNAME", "tester", 1);
    QORVLogEventTextCacheFree();
}

TEST(LogSettings, ClassFilesFromTheSettingsOrTheDefaults)
{
    // Only the man and conn files are set; every other class falls back to its default path.
    WriteLogSettings("manlogfile=\"/var/log/man.log\"\nconnlogfile=\"/volume1/conn.log\"\n");
    const struct {
        int cls;
        const char *path;
    } cases[] = {{1, "/var/log/qorvsys.log"},    {2, "/var/log/man.log"},      {3, "/volume1/conn.log"},
                 {5, "/var/log/qorvbackup.log"}, {6, "/var/log/qorvcopy.log"}, {7, "/var/log/qorvnetbkp.log"},
                 {8, "/var/log/qorvsur.log"}};
    for (const auto &c : cases) {
        char szPath[256] = "";
        ASSERT_EQ(QORVLogGet1(c.cls, szPath, sizeof(szPath)), 0) << "class " << c.cls;
        EXPECT_STREQ(szPath, c.path) << "class " << c.cls;
    }
    WriteLogSettings("");
    char szPath[256];
    ASSERT_EQ(QORVLogGet1(2, szPath, sizeof(szPath)), 0);
    // With empty settings, class 2 gets its own default file.
    EXPECT_STREQ(szPath, "/var/log/qorvman1.log");
    // Class 4 gets no path, and 0, 9 and -1 lie outside the classes; each fails with 0x0D00.
    for (int cls : {4, 0, 9, -1}) {
        // The code is cleared first, so the check shows that this call set it.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVLogGet1(cls, szPath, sizeof(szPath)), -1) << "class " << cls;
        EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    }
    EXPECT_EQ(QORVLogGet1(1, nullptr, 10), -1);
    EXPECT_EQ(QORVLogGet1(1, szPath, 0), -1);
    // /var/log/qorvsys.log is 20 characters, so with its terminator it needs 21 bytes, and 10 is
    // too few.
    EXPECT_EQ(QORVLogGet1(1, szPath, 10), -1) << "a path longer than the buffer";
}

TEST(LogSettings, AMissingSettingsFileIsWrittenWithItsDefaults)
{
    unlink("/etc/qorvlog.conf");
    setenv("USERNAME", "tester", 1);
    ASSERT_EQ(QORVLogSet1(QORV_LOG_BACKUP, QORV_LOG_INFO, kBackupDone, "daily", "", "", ""), 0);
    // There are seven file and size pairs, one per class that has its own file; class 4 has none.
    // Each limit defaults to 65536.
    EXPECT_EQ(fixture::ReadFile("/etc/qorvlog.conf"), "syslogfile\t=\t\"/var/log/qorvsys.log\"\n"
                                                      "syslogfilesize_MAX\t=\t\"65536\"\n"
                                                      "manlogfile\t=\t\"/var/log/qorvman1.log\"\n"
                                                      "manlogfilesize_MAX\t=\t\"65536\"\n"
                                                      "connlogfile\t=\t\"/var/log/qorvconn.log\"\n"
                                                      "connlogfilesize_MAX\t=\t\"65536\"\n"
                                                      "bkplogfile\t=\t\"/var/log/qorvbackup.log\"\n"
                                                      "bkplogfilesize_MAX\t=\t\"65536\"\n"
                                                      "copylogfile\t=\t\"/var/log/qorvcopy.log\"\n"
                                                      "copylogfilesize_MAX\t=\t\"65536\"\n"
                                                      "netbkplogfile\t=\t\"/var/log/qorvnetbkp.log\"\n"
                                                      "netbkplogfilesize_MAX\t=\t\"65536\"\n"
                                                      "surlogfile\t=\t\"/var/log/qorvsur.log\"\n"
                                                      "surlogfilesize_MAX\t=\t\"65536\"\n");
    struct stat st;
    ASSERT_EQ(stat("/etc/qorvlog.conf", &st), 0);
    // The settings file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    fixture::Ring ring = fixture::ReadRing("/var/log/qorvbackup.log");
    ASSERT_EQ(ring.records.size(), 1u);
    // The record is still written after the settings file has been made.
    EXPECT_EQ(ring.records[0].texts[0], "daily");
}

TEST(LogSet, ManagementEventsGoToTheSystemLog)
{
    // Although QORVLogGet1 reports manlogfile for class 2, management events land in syslogfile,
    // and the man file is not created.
    WriteLogSettings("syslogfile=\"/var/log/sys-here.log\"\nmanlogfile=\"/var/log/man-here.log\"\n");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_MANAGEMENT, QORV_LOG_WARN, kDiskFull, "a", "b", "c", "d"), 0);
    fixture::Ring ring = fixture::ReadRing("/var/log/sys-here.log");
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_EQ(ring.records[0].level, QORV_LOG_WARN);
    EXPECT_EQ(ring.records[0].eventId, kDiskFull);
    EXPECT_FALSE(fixture::Exists("/var/log/man-here.log"));
}

TEST(LogSet, NullTextsAreEmptyAndEmptyTextsOneBlank)
{
    WriteLogSettings("");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kDiskFull, "v1", nullptr, "", "x"), 0);
    fixture::Ring ring = fixture::ReadRing("/var/log/qorvsys.log");
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_EQ(ring.records[0].texts[0], "v1");
    EXPECT_EQ(ring.records[0].texts[1], "");
    EXPECT_EQ(ring.records[0].texts[2], " ");
    EXPECT_EQ(ring.records[0].texts[3], "x");
    // The program column is the short name this process was started as.
    EXPECT_EQ(ring.records[0].program, program_invocation_short_name);
}

TEST(LogSet, ClassFourAndUnknownClassesAreRefused)
{
    WriteLogSettings("");
    // Class 4 and the unknown class 9 are both refused; neither call creates the system log.
    EXPECT_EQ(QORVLogSet1(QORV_LOG_CURRENT_CONNECTION, 1, kDiskFull, "", "", "", ""), -1);
    EXPECT_EQ(QORVLogSet1(9, 1, kDiskFull, "", "", "", ""), -1);
    EXPECT_TRUE(fixture::SyslogHas("logclass error!"));
    EXPECT_FALSE(fixture::Exists("/var/log/qorvsys.log"));
}

TEST(LogSet, OwnClassesNoteTheSettingsFile)
{
    WriteLogSettings("");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_COPY, QORV_LOG_INFO, kDiskFull, "", "", "", ""), 0);
    // A class with its own file reports in syslog that the settings file was opened, then writes
    // to the copy log.
    EXPECT_TRUE(fixture::SyslogHas("QORV : log file /etc/qorvlog.conf opened"));
    EXPECT_EQ(fixture::ReadRing("/var/log/qorvcopy.log").records.size(), 1u);
}

TEST(LogTexts, ArgumentsTakeTheirPlacesInTheSentence)
{
    Texts();
    QORVLogEventTextCacheFree();
    // The returned sentence is allocated by the call and freed by the caller with free.
    char *sz = QORVLogEventTextGet(kDiskFull, "enu", "volume1", "DS-1", "", "");
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "Volume volume1 on DS-1 is full");
    free(sz);
    // Null third and fourth arguments are accepted like empty ones.
    sz = QORVLogEventTextGet(kDiskFull, "enu", "volume1", "", nullptr, nullptr);
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "Volume volume1 on @2 is full") << "an empty text leaves its placeholder";
    free(sz);
    // The cache keeps each language's sentences apart.
    sz = QORVLogEventTextGet(kDiskFull, "cht", "volume1", "DS-1", "", "");
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "DS-1 上的儲存空間 volume1 已滿");
    free(sz);
    // An unknown key in a known section and an unknown section both give null; only the section
    // miss is checked in syslog here.
    EXPECT_EQ(QORVLogEventTextGet(0x11300099, "enu", "", "", "", ""), nullptr);
    EXPECT_EQ(QORVLogEventTextGet(0x19900001, "enu", "", "", "", ""), nullptr);
    EXPECT_TRUE(fixture::SyslogHas("section 19900000 not found in /usr/qorv/qorvsdk/texts/enu/events"));
}

TEST(LogTexts, AMissingKeyIsSearchedOncePerProcess)
{
    Texts();
    QORVLogEventTextCacheFree();
    // The first lookup reads the file, finds nothing and logs the miss. A key written to the file
    // afterwards stays invisible until the cache is freed.
    EXPECT_EQ(QORVLogEventTextGet(0x11300007, "enu", "", "", "", ""), nullptr);
    EXPECT_TRUE(fixture::SyslogHas("event 11300007 not found in 11300000"));
    // The key appears in the file: this process remembers it as missing.
    fixture::EventTexts("enu", {{"11300000", {{"11300007", "Now here"}}}});
    EXPECT_EQ(QORVLogEventTextGet(0x11300007, "enu", "", "", "", ""), nullptr);
    QORVLogEventTextCacheFree();
    char *sz = QORVLogEventTextGet(0x11300007, "enu", "", "", "", "");
    ASSERT_NE(sz, nullptr);
    EXPECT_STREQ(sz, "Now here");
    free(sz);
}

TEST(LogTexts, LanguagesThatLeaveTheTextsFolderAreRefused)
{
    Texts();
    // This file lies one level above the texts folder, where a language such as ../ or enu/..
    // would lead if used as a folder name. A slash inside the language, as in a/b, is refused as
    // well, and export with any of these languages fails.
    fixture::WriteFile("/usr/qorv/qorvsdk/events", "[11300000]\n11300005=outside\n");
    for (const char *szLang : {"../", "enu/..", "..", "a/b"}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVLogEventTextGet(kDiskFull, szLang, "", "", "", ""), nullptr) << szLang;
        EXPECT_EQ(QLIBCErrGet(), 0x0D00) << szLang;
        EXPECT_EQ(QORVLogExport(1, "/tmp/out", szLang), -1) << szLang;
    }
    // A null language gives null here, though export falls back to English for it.
    EXPECT_EQ(QORVLogEventTextGet(kDiskFull, nullptr, "", "", "", ""), nullptr);
}

TEST(LogSyslog, ForwardsTheEnglishSentenceWhenRemoteLoggingIsOn)
{
    Texts();
    WriteLogSettings("");
    // Receives the forwarded records.
    fixture::SyslogListener listener;
    fixture::WriteFile("/etc/qorvsyslog.conf", "server_enable=\"yes\"\n");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_BACKUP, QORV_LOG_ERR, kBackupDone, "nightly", "", "", ""), 0);
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SURVEILLANCE, QORV_LOG_INFO, kBackupDone, "cam", "", "", ""), 0);
    // Level 7 has no name in the texts, yet it is still forwarded.
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, 7, kBackupDone, "odd", "", "", ""), 0);
    std::vector<std::string> records = listener.Records();
    ASSERT_EQ(records.size(), 3u);
    const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
    // Each record holds a priority, a 19-character time stamp, a blank, the class name, a blank
    // and the English sentence. Error on backup gives <11>, info on surveillance gives <14> with
    // an empty class name (hence two blanks), and level 7 on system gives <7>.
    const struct {
        const char *prefix;
        const char *rest;
    } want[] = {{"<11>", " Backup Backup task nightly finished"},
                {"<14>", "  Backup task cam finished"},
                {"<7>", " System Backup task odd finished"}};
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string &r = records[i];
        ASSERT_EQ(r.size(), 1024u) << "the record is sent whole";
        // The text ends at the first zero byte; the rest of the 1024 bytes must be zeros.
        std::string text = r.substr(0, r.find('\0'));
        EXPECT_EQ(r.find_first_not_of('\0', text.size()), std::string::npos) << "zeros after the text";
        ASSERT_EQ(text.compare(0, strlen(want[i].prefix), want[i].prefix), 0) << text;
        std::string stamp = text.substr(strlen(want[i].prefix), 19);
        EXPECT_TRUE(std::regex_match(stamp, time)) << text;
        EXPECT_EQ(text.substr(strlen(want[i].prefix) + 19), want[i].rest);
    }
}

TEST(LogSyslog, OnlyAnExactYesSwitchesItOn)
{
    Texts();
    WriteLogSettings("");
    fixture::SyslogListener listener;
    fixture::WriteFile("/etc/qorvsyslog.conf", "server_enable=\"YES\"\n");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_BACKUP, QORV_LOG_ERR, kBackupDone, "x", "", "", ""), 0);
    // YES in capitals leaves forwarding off, so nothing arrives.
    EXPECT_TRUE(listener.Records().empty());
}

TEST(LogSyslog, AFailedForwardKeepsTheRecord)
{
    Texts();
    WriteLogSettings("");
    // With the socket gone, the forward fails: the call returns -1, yet the record is kept in the
    // ring.
    unlink("/var/run/syslog");
    fixture::WriteFile("/etc/qorvsyslog.conf", "server_enable=\"yes\"\n");
    EXPECT_EQ(QORVLogSet1(QORV_LOG_BACKUP, QORV_LOG_ERR, kBackupDone, "x", "", "", ""), -1);
    EXPECT_TRUE(fixture::SyslogHas("Fail to send syslog to remote server."));
    // An event without a sentence cannot be forwarded either.
    EXPECT_EQ(QORVLogSet1(QORV_LOG_BACKUP, QORV_LOG_ERR, 0x12100077, "y", "", "", ""), -1);
    EXPECT_TRUE(fixture::SyslogHas("Fail to convert event key."));
    EXPECT_EQ(fixture::ReadRing("/var/log/qorvbackup.log").records.size(), 2u);
    // A null third argument fails.
    EXPECT_EQ(QORVLogSyslogSend(1, 1, nullptr), -1);
}

// Splits text at newlines, and a final newline adds no empty line. For "a\nb\n": "a" ends at 1 and
// pos becomes 2; "b" ends at 3 and pos becomes 4, which equals the size, so the loop stops. Text
// without a final newline keeps its last piece, since end is npos and pos jumps to the size.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        lines.push_back(text.substr(pos, end - pos));
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(LogExport, WritesOneLinePerRecordInEachLanguage)
{
    Texts();
    WriteLogSettings("");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_WARN, kDiskFull, "volume1", "DS-1", "", ""), 0);
    // No sentence exists for 0x11300077, so this record is written but left out of the export,
    // which logs the miss.
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_ERR, 0x11300077, "no text", "", "", ""), 0);
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, 9, kDiskFull, "v2", "DS-2", "", ""), 0);
    // An existing, longer output keeps nothing of its old content.
    fixture::WriteFile("/tmp/out", std::string(5000, 'o'));
    // A null language exports in English. The 5000 old bytes are gone, leaving only the two lines.
    ASSERT_EQ(QORVLogExport(QORV_LOG_SYSTEM, "/tmp/out", nullptr), 0);
    std::vector<std::string> enu = Lines(fixture::ReadFile("/tmp/out"));
    ASSERT_EQ(enu.size(), 2u);
    // The columns, separated by tabs, are level number, level name, time as YYYY/MM/DD hh:mm:ss,
    // program, user and sentence.
    const std::regex line("([0-9]+)\t([^\t]*)\t([0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})\t([^\t]*)\t"
                          "([^\t]*)\t(.*)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(enu[0], m, line)) << enu[0];
    EXPECT_EQ(m[1], "2");
    EXPECT_EQ(m[2], "Warning");
    EXPECT_EQ(m[4], program_invocation_short_name);
    EXPECT_EQ(m[5], "tester");
    EXPECT_EQ(m[6], "Volume volume1 on DS-1 is full");
    ASSERT_TRUE(std::regex_match(enu[1], m, line)) << enu[1];
    EXPECT_EQ(m[1], "9");
    EXPECT_EQ(m[2], "Unknown") << "a level without a name";
    EXPECT_TRUE(fixture::SyslogHas("Can not get the log szEvent id = 11300077, szLang = enu, szArg1 = [no text]"));

    // A new output file is the owner's alone.
    unlink("/tmp/out");
    ASSERT_EQ(QORVLogExport(QORV_LOG_SYSTEM, "/tmp/out", "cht"), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/out", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::vector<std::string> cht = Lines(fixture::ReadFile("/tmp/out"));
    ASSERT_EQ(cht.size(), 2u);
    ASSERT_TRUE(std::regex_match(cht[0], m, line)) << cht[0];
    EXPECT_EQ(m[2], "警告");
    EXPECT_EQ(m[6], "DS-1 上的儲存空間 volume1 已滿");
    ASSERT_TRUE(std::regex_match(cht[1], m, line)) << cht[1];
    EXPECT_EQ(m[6], "DS-2 上的儲存空間 v2 已滿");
}

TEST(LogExport, LongLevelNamesAreCutAtElevenBytes)
{
    fixture::EventTexts("enu", {{"11000000", {{"11000001", "Informational"}}}, {"11300000", {{"11300005", "x"}}}});
    WriteLogSettings("");
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kDiskFull, "", "", "", ""), 0);
    ASSERT_EQ(QORVLogExport(QORV_LOG_SYSTEM, "/tmp/out", "enu"), 0);
    // The 14 bytes are 1 and a tab (2 bytes), the name cut to 11 bytes (Information), and a tab.
    EXPECT_EQ(fixture::ReadFile("/tmp/out").substr(0, 14), "1\tInformation\t");
}

TEST(LogExport, ADamagedTailIsDroppedFromTheRing)
{
    Texts();
    WriteLogSettings("");
    for (const char *sz : {"v1", "v2", "v3"}) {
        ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kDiskFull, sz, "DS", "", ""), 0);
    }
    fixture::Ring ring = fixture::ReadRing("/var/log/qorvsys.log");
    ASSERT_EQ(ring.records.size(), 3u);
    // The third record's length is zeroed: the next-write offset points
    // past a damaged record.
    int32_t third = ring.records[2].offset;
    std::string bytes = ring.bytes;
    // A record's first two bytes hold its length, so zeroing them leaves the third record claiming
    // 0 bytes.
    bytes[third] = bytes[third + 1] = '\0';
    fixture::WriteFile("/var/log/qorvsys.log", bytes, 0600);
    // Export walks from the oldest record and stops at the damage, so it exports two lines. It
    // then rewrites the header so that the next write goes where the walk stopped.
    ASSERT_EQ(QORVLogExport(QORV_LOG_SYSTEM, "/tmp/out", "enu"), 0);
    std::vector<std::string> lines = Lines(fixture::ReadFile("/tmp/out"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("Volume v2 on DS is full"), std::string::npos);
    fixture::Ring after = fixture::ReadRing("/var/log/qorvsys.log");
    EXPECT_EQ(after.next, third) << "the next-write offset is where the walk stopped";
    EXPECT_TRUE(after.wellFormed);
    // The next append writes over the damage.
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kDiskFull, "v4", "DS", "", ""), 0);
    after = fixture::ReadRing("/var/log/qorvsys.log");
    ASSERT_TRUE(after.wellFormed);
    ASSERT_EQ(after.records.size(), 3u);
    EXPECT_EQ(after.records[2].texts[0], "v4");
}

TEST(LogExport, AMissingLogFailsAndDefaultsApply)
{
    WriteLogSettings("");
    unlink("/var/log/qorvsys.log");
    // Exporting a missing log fails and names the missing path in syslog; exporting class 4 fails
    // too.
    EXPECT_EQ(QORVLogExport(QORV_LOG_SYSTEM, "/tmp/out", "enu"), -1);
    EXPECT_TRUE(fixture::SyslogHas("Quorvane log file /var/log/qorvsys.log not exist"));
    EXPECT_EQ(QORVLogExport(QORV_LOG_CURRENT_CONNECTION, "/tmp/out", "enu"), -1);
    Texts();
    ASSERT_EQ(QORVLogSet1(QORV_LOG_SYSTEM, QORV_LOG_INFO, kDiskFull, "v", "d", "", ""), 0);
    ASSERT_EQ(chdir("/tmp"), 0);
    // With a null path and language, the output goes in English to a file named output in the
    // current directory, here /tmp.
    ASSERT_EQ(QORVLogExport(QORV_LOG_SYSTEM, nullptr, nullptr), 0);
    EXPECT_NE(fixture::ReadFile("/tmp/output").find("Volume v on d is full"), std::string::npos);
}

} // namespace
