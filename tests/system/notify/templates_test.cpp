// The notification templates: finding a tagged section, the three readers
// (mail, SMS, plain notice) and the macros with the appliance's facts.
#include <glob.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_log.h"
#include "qlib_szhash.h"
#include "qorv_log.h"
#include "qorv_notify.h"

namespace
{

// The English template file in the default texts folder. A folder argument to the readers replaces
// this location.
const char *const kEnuMails = "/usr/qorv/qorvman/webman/texts/enu/mails";

// An appliance named "box7.example.com", with the info keys given.
void Unit(const fixture::KeyValues &info = {}, const fixture::KeyValues &defaults = {})
{
    // Each call lays out a fresh appliance, with info and defaults replaced as a whole. It also
    // deletes /etc/qorvsyslog.conf. The host name length 16 is the name's exact length, without
    // terminator.
    fixture::Appliance a;
    a.info = info;
    a.defaultsInfo = defaults;
    fixture::LayOut(a);
    ASSERT_EQ(sethostname("box7.example.com", 16), 0);
    unlink("/etc/qorvsyslog.conf");
}

// One mail read: the return code and both buffers as strings.
struct Mail {
    int ret;
    std::string subject;
    std::string body;
};

Mail ReadMail(const char *szTag, PQLIBSZHASH *ppsh = nullptr, const char *szLang = "enu", const char *szDir = nullptr,
              int cbSubject = 512)
{
    // The subject buffer is one byte larger than the size passed, and all buffers start zeroed.
    // They therefore read as strings even when the reader leaves them untouched on failure. The
    // body size 4096 matches its buffer.
    std::vector<char> subject(static_cast<size_t>(cbSubject) + 1, '\0'), body(4096, '\0');
    int ret = QORVMailReadByTagAndConvert(szLang, szTag, subject.data(), cbSubject, body.data(), 4096, ppsh, szDir);
    return {ret, subject.data(), body.data()};
}

// Any non-zero result becomes "(failed)", so a test compares one string. The 1024-byte buffer
// bounds the text.
std::string Sms(const char *szTag, const char *szSep = "+", PQLIBSZHASH *ppsh = nullptr, const char *szDir = nullptr)
{
    char szText[1024];
    if (QORVSmsReadByTagAndConvert("enu", szTag, szSep, szText, sizeof(szText), ppsh, szDir) != 0) {
        return "(failed)";
    }
    return szText;
}

// Lists the readers' work files under both /tmp prefixes. Tests expect none after a read, whether
// the read succeeded or not.
std::vector<std::string> WorkFiles()
{
    std::vector<std::string> files;
    for (const char *szPattern : {"/tmp/tempmail*", "/tmp/tempSMS*"}) {
        glob_t g;
        if (glob(szPattern, 0, nullptr, &g) == 0) {
            for (size_t i = 0; i < g.gl_pathc; ++i) {
                files.push_back(g.gl_pathv[i]);
            }
        }
        globfree(&g);
    }
    return files;
}

TEST(NotifySections, ATagIsMatchedWholeAndExactly)
{
    Unit();
    // The file has a line before any section and TAG_AB ahead of TAG_A, so a prefix match would
    // pick the wrong section. It also has an unclosed "[broken" line and a second TAG_A that must
    // not be read.
    fixture::WriteFile(kEnuMails, "Subject: stray line before any section\n"
                                  "[TAG_AB]\nSubject: from AB\nab body\n"
                                  "[TAG_A]\nSubject: from A\na body\n[broken\nafter broken\n"
                                  "[TAG_A]\nSubject: second A\n");
    Mail m = ReadMail("TAG_A");
    ASSERT_EQ(m.ret, 0);
    // The subject keeps the blank that follows "Subject:".
    EXPECT_EQ(m.subject, " from A");
    EXPECT_EQ(m.body, "a body\n") << "the section ends at the next line beginning with '['";
    // Matching is case-sensitive, and a tag that is a prefix of another doesn't match.
    EXPECT_EQ(ReadMail("tag_a").ret, -1);
    EXPECT_EQ(ReadMail("TAG").ret, -1);
    m = ReadMail("TAG_AB");
    EXPECT_EQ(m.subject, " from AB");
    // A tag is what lies between '[' and the line's last ']'.
    fixture::WriteFile(kEnuMails, "[A]B]  \nSubject: odd\nx\n[]\nSubject: empty tag\n");
    EXPECT_EQ(ReadMail("A]B").subject, " odd");
    EXPECT_EQ(ReadMail("").subject, " empty tag");
    EXPECT_TRUE(WorkFiles().empty());
}

TEST(NotifyMail, SubjectAndBodyOfAFourLineSection)
{
    Unit();
    // The Category line is dropped, and the trailing blanks and tab are trimmed from the subject.
    // %HOSTNAME% gives only the first label of the host name. The empty line after the subject
    // doesn't reach the body.
    fixture::WriteFile(kEnuMails, "[DiskDone]\nCategory: Storage\nSubject: Done %HOSTNAME%  \t\n\nThe body line\n");
    Mail m = ReadMail("DiskDone");
    ASSERT_EQ(m.ret, 0);
    EXPECT_EQ(m.subject, " Done box7");
    EXPECT_EQ(m.body, "The body line\n");
    // What stood before the "Subject:" line stays in the body; the
    // "Category:" line never does.
    fixture::WriteFile(kEnuMails, "[T]\nIntro\nCategory: x\nSubject: s\n  body\n");
    // Leading blanks of a body line after the subject are stripped: "  body" becomes "body".
    m = ReadMail("T");
    EXPECT_EQ(m.subject, " s");
    EXPECT_EQ(m.body, "Intro\nbody\n");
    fixture::WriteFile(kEnuMails, "[T]\nIntro\nSubject: s\nbody\n");
    EXPECT_EQ(ReadMail("T").body, "Intro\nbody\n");
}

TEST(NotifyMail, ASectionWithoutSubjectIsRefused)
{
    Unit();
    fixture::WriteFile(kEnuMails, "[T]\nno subject here\n");
    // On failure both buffers stay empty and two syslog lines are written.
    Mail m = ReadMail("T");
    EXPECT_EQ(m.ret, -1);
    EXPECT_EQ(m.subject, "");
    EXPECT_EQ(m.body, "");
    EXPECT_TRUE(fixture::SyslogHas("Bad email format."));
    EXPECT_TRUE(fixture::SyslogHas("Failed to get subject and content from temp file."));
    EXPECT_TRUE(WorkFiles().empty());
}

TEST(NotifyMail, AMissingSectionLeavesAnEventLogEntry)
{
    Unit();
    fixture::WriteFile(kEnuMails, "[T]\nSubject: s\n");
    EXPECT_EQ(ReadMail("Nope").ret, -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to read mail tag [Nope]."));
    // A missing tag also writes one error record to the event log ring, besides the syslog line.
    fixture::Ring ring = fixture::ReadRing("/var/log/qorvsys.log");
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_EQ(ring.records[0].eventId, QORV_MAIL_EVENT_FAILED);
    EXPECT_EQ(ring.records[0].level, QORV_LOG_ERR);
    EXPECT_EQ(ring.records[0].texts[0], "Failed to found mail tag");
    EXPECT_TRUE(fixture::SyslogHas("Failed to send email. (Failed to found mail tag)"));
    // A null tag fails, and so does a subject size of 0.
    EXPECT_EQ(ReadMail(nullptr).ret, -1);
    EXPECT_EQ(ReadMail("T", nullptr, "enu", nullptr, 0).ret, -1) << "a subject buffer of no size";
}

TEST(NotifyMail, TemplateFolders)
{
    Unit();
    fixture::WriteFile("/usr/qorv/etc/notification/mails", "[T]\nSubject: custom\n");
    fixture::WriteFile("/opt/tpl/cht/mails", "[T]\nSubject: other folder\n");
    fixture::WriteFile("/usr/qorv/qorvman/webman/texts/cht/mails", "[T]\nSubject: 中文\n");
    // With the custom notification folder given, the test expects "mails" directly inside it. With
    // /opt/tpl/ it expects the cht subfolder. With no folder, the default texts folder of the
    // language is used.
    EXPECT_EQ(ReadMail("T", nullptr, "cht", "/usr/qorv/etc/notification/").subject, " custom");
    EXPECT_EQ(ReadMail("T", nullptr, "cht", "/opt/tpl/").subject, " other folder");
    EXPECT_EQ(ReadMail("T", nullptr, "cht").subject, " 中文");
}

TEST(NotifyMail, AddressesAndUrls)
{
    // An external host is set, the external port is empty and DDNS is off. eth0 has an address,
    // and a peer link is up without one.
    Unit({{"external_host_ip", "198.51.100.7"}, {"external_port_kxm_http", ""}, {"ddns_update", "no"}});
    fixture::AddAddress("eth0", "10.0.0.5/24");
    fixture::SetLinkUp("eth0");
    fixture::SetLinkUp("eth0-peer"); // up, without an address
    fixture::WriteFile(kEnuMails, "[T]\nSubject: s\n%IP_ADDR%|%HTTP_URL%\n");
    // %IP_ADDR% takes the address of the up interface that has one. %HTTP_URL% lists the local
    // URL, then the external one, both on 5000 since admin_port is unset.
    EXPECT_EQ(ReadMail("T").body, "10.0.0.5|http://10.0.0.5:5000/, http://198.51.100.7:5000/\n");

    // This layout has no external host, so only the local URL remains, now on port 5001. The
    // address added before is still there.
    Unit({{"admin_port", "5001"}});
    EXPECT_EQ(ReadMail("T").body, "10.0.0.5|http://10.0.0.5:5001/\n");
    // The SMS links always use port 5000.
    fixture::WriteFile(kEnuMails, "[T]\nSubject: %HTTP_URL%\n");
    EXPECT_EQ(Sms("T", " "), "http://10.0.0.5:5000/");
}

TEST(NotifyMail, DynamicDnsNameAsExternalHost)
{
    Unit({{"ddns_update", "yes"}, {"external_port_kxm_http", "8080"}, {"admin_port", "5001"}});
    // The DDNS tool is faked to print two lines. Only the first becomes the host, and the tool is
    // called once with --get-hostname.
    fixture::FakeTool("/usr/qorv/sbin/qorvddnsinfo", "box7.ddns.example.net\nsecond line\n");
    fixture::AddAddress("eth0", "10.0.0.5/24");
    fixture::SetLinkUp("eth0");
    fixture::WriteFile(kEnuMails, "[T]\nSubject: s\n%HTTP_URL%\n");
    // The local URL uses admin_port 5001, and the DDNS URL uses the external port 8080.
    EXPECT_EQ(ReadMail("T").body, "http://10.0.0.5:5001/, http://box7.ddns.example.net:8080/\n");
    EXPECT_EQ(fixture::ToolCalls("/usr/qorv/sbin/qorvddnsinfo"),
              (std::vector<std::vector<std::string>>{{"--get-hostname"}}));
    // An external address given wins over the DDNS name; without an
    // external port the admin port applies.
    Unit({{"ddns_update", "yes"}, {"external_host_ip", "203.0.113.9"}, {"admin_port", "5001"}});
    EXPECT_EQ(ReadMail("T").body, "http://10.0.0.5:5001/, http://203.0.113.9:5001/\n");
}

TEST(NotifyMail, CallerMacrosAndSystemMacros)
{
    // The mailfrom key in the defaults file supplies %COMPANY_NAME%.
    Unit({}, {{"mailfrom", "Acme Storage"}});
    fixture::WriteFile(kEnuMails,
                       "[T]\nSubject: %VOL% on %HOSTNAME%\n%VOL% is full (%VOL%), %COMPANY_NAME%\n%DATE% %TIME%\n");
    // The caller's hash supplies %VOL%, which is used three times across subject and body. It also
    // holds a %HOSTNAME% that the system value replaces.
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "%VOL%", "volume1"), 0);
    ASSERT_GE(QLIBCSzHashSetValue(&psh, "%HOSTNAME%", "not-this"), 0);
    Mail m = ReadMail("T", &psh);
    ASSERT_EQ(m.ret, 0);
    EXPECT_EQ(m.subject, " volume1 on box7");
    std::smatch match;
    // Date and time follow the clock, so only their shape is checked.
    ASSERT_TRUE(std::regex_match(m.body, match,
                                 std::regex("volume1 is full \\(volume1\\), Acme Storage\n"
                                            "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << m.body;
    // The system's value went into the caller's hash.
    EXPECT_STREQ(QLIBCSzHashGetValue(psh, "%HOSTNAME%"), "box7");
    QLIBCSzHashFree(psh);
}

TEST(NotifyMail, CompanyNameFromTheModelsInfoFile)
{
    Unit();
    fixture::WriteFile(kEnuMails, "[T]\nSubject: [%COMPANY_NAME%]\n");
    // With the defaults file present but lacking the key, the name is empty. With the file
    // removed, a fixed fallback name is used.
    EXPECT_EQ(ReadMail("T").subject, " []") << "an absent key is the empty name";
    unlink("/etc.defaults/qorvinfo.conf");
    EXPECT_EQ(ReadMail("T").subject, " [Vault Keeper]") << "an unreadable file";
}

TEST(NotifyMail, ALongSubjectIsCutAtACharacterBoundary)
{
    Unit();
    // Each 日 is three bytes in UTF-8, so the subject " 日日日日" is 13 bytes. With 9 bytes of room, a
    // third 日 would occupy bytes 8 to 10 and be split, so the text stops after byte 7.
    fixture::WriteFile(kEnuMails, "[T]\nSubject: 日日日日\nb\n");
    // 9 bytes of room: the blank and two three-byte characters.
    EXPECT_EQ(ReadMail("T", nullptr, "enu", nullptr, 9).subject, " 日日");
}

TEST(NotifyMail, AWorkFileThatCannotBeWrittenFailsAndTheLineNamesTheCopier)
{
    Unit();
    // A line longer than the stream's buffer goes to the file at once, and
    // the file may not grow past 1 KiB.
    fixture::WriteFile(kEnuMails, "[T]\nSubject: s\n" + std::string(8192, 'a') + "\n");
    // Setting RLIMIT_FSIZE to 1 KiB makes writing the 8 KiB line fail. SIGXFSZ is ignored so the
    // write returns an error instead of the signal ending the process. Both are restored right
    // after the read, before any assertion can leave the test early.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    (void)signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {1024, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Mail m = ReadMail("T");
    setrlimit(RLIMIT_FSIZE, &saved);
    (void)signal(SIGXFSZ, SIG_DFL);

    EXPECT_EQ(m.ret, -1);
    EXPECT_TRUE(WorkFiles().empty());
    const std::vector<std::string> lines = fixture::SyslogLines();
    // The failure line must name CopySection and show the start of the text it failed to write.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.find("CopySection (") != std::string::npos &&
               line.find("Failed to write [aaaa") != std::string::npos;
    })) << "the line names the function that copies, not its callback";
}

TEST(NotifyMail, WorkFilesAreNeverReachedThroughPlantedLinks)
{
    Unit();
    fixture::WriteFile("/etc/victim", "keep me\n");
    // Symlinks at /tmp/tempmail.<pid> and /tmp/tempSMS.<pid> point at a file outside /tmp. Both
    // readers must still succeed and leave that file unchanged.
    for (std::string name : {"/tmp/tempmail.", "/tmp/tempSMS."}) {
        std::string path = name + std::to_string(getpid());
        ASSERT_EQ(symlink("/etc/victim", path.c_str()), 0);
    }
    fixture::WriteFile(kEnuMails, "[T]\nSubject: s %HOSTNAME%\nbody\n");
    EXPECT_EQ(ReadMail("T").subject, " s box7");
    EXPECT_EQ(Sms("T"), "s+box7");
    EXPECT_EQ(fixture::ReadFile("/etc/victim"), "keep me\n");
    // Exactly the two links remain, so the readers used other names and removed their own work
    // files.
    EXPECT_EQ(WorkFiles().size(), 2u) << "only the planted links are left";
}

TEST(NotifySms, WordsJoinedByTheSeparator)
{
    Unit();
    // Only Subject lines reach the SMS. Blanks become the separator, the CR is dropped, and two
    // subjects are joined with nothing between them. Body lines are left out.
    fixture::WriteFile(kEnuMails, "[DiskFull]\nCategory: c\nSubject: Disk full on %HOSTNAME%\nnot in the SMS\n"
                                  "Subject: second part\r\n");
    EXPECT_EQ(Sms("DiskFull"), "Disk+full+on+box7second+part");
    EXPECT_EQ(Sms("Missing"), "(failed)");
    EXPECT_TRUE(fixture::SyslogHas("Failed to read SMS message tag [Missing]."));
    char szText[8];
    // A null language fails. An 8-byte buffer takes 7 characters and the terminator.
    EXPECT_EQ(QORVSmsReadByTagAndConvert(nullptr, "DiskFull", "+", szText, sizeof(szText), nullptr, nullptr), -1);
    EXPECT_EQ(QORVSmsReadByTagAndConvert("enu", "DiskFull", "+", szText, sizeof(szText), nullptr, nullptr), 0);
    EXPECT_STREQ(szText, "Disk+fu");
    EXPECT_TRUE(WorkFiles().empty());
}

TEST(NotifySms, TemplatesAreAlwaysEnglish)
{
    Unit();
    fixture::WriteFile("/usr/qorv/qorvman/webman/texts/cht/mails", "[T]\nSubject: 中文\n");
    fixture::WriteFile(kEnuMails, "[T]\nSubject: english\n");
    fixture::WriteFile("/opt/tpl/enu/mails", "[T]\nSubject: folder\n");
    char szText[64];
    // The cht template is present, but the enu one is read, both from the default folder and from
    // a given one.
    ASSERT_EQ(QORVSmsReadByTagAndConvert("cht", "T", "_", szText, sizeof(szText), nullptr, nullptr), 0);
    EXPECT_STREQ(szText, "english");
    ASSERT_EQ(QORVSmsReadByTagAndConvert("cht", "T", "_", szText, sizeof(szText), nullptr, "/opt/tpl/"), 0);
    EXPECT_STREQ(szText, "folder");
}

TEST(NotifyContent, PlainSubjectAndBody)
{
    // Here text before the Subject line isn't kept, and blanks before "Subject:" are allowed.
    // Trailing blanks, tab and CR are trimmed from the subject. The body keeps empty lines and the
    // blanks at both ends of each line.
    fixture::WriteFile("/tmp/notice", "[N]\nignored before the subject\n  Subject: Hello there \t\r\n"
                                      "line one\n\n  line two  \n[M]\nSubject:\nnext\n[E]\nSubject:   \nrest\n");
    char szSubject[64], szBody[64];
    ASSERT_EQ(
        QORVSysNotifyGetNotificationContent("/tmp/notice", "N", szSubject, sizeof(szSubject), szBody, sizeof(szBody)),
        0);
    EXPECT_STREQ(szSubject, "Hello there");
    EXPECT_STREQ(szBody, "line one\n\n  line two  \n");
    // "Subject:" without its blank is no subject line; "Subject: " with
    // only blanks after it is an empty subject.
    ASSERT_EQ(
        QORVSysNotifyGetNotificationContent("/tmp/notice", "M", szSubject, sizeof(szSubject), szBody, sizeof(szBody)),
        0);
    EXPECT_STREQ(szSubject, "");
    EXPECT_STREQ(szBody, "");
    ASSERT_EQ(
        QORVSysNotifyGetNotificationContent("/tmp/notice", "E", szSubject, sizeof(szSubject), szBody, sizeof(szBody)),
        0);
    EXPECT_STREQ(szSubject, "");
    EXPECT_STREQ(szBody, "rest\n");
    // An unknown tag, a missing file and a null path each give -1.
    EXPECT_EQ(
        QORVSysNotifyGetNotificationContent("/tmp/notice", "X", szSubject, sizeof(szSubject), szBody, sizeof(szBody)),
        -1);
    EXPECT_EQ(
        QORVSysNotifyGetNotificationContent("/tmp/none", "N", szSubject, sizeof(szSubject), szBody, sizeof(szBody)),
        -1);
    EXPECT_EQ(QORVSysNotifyGetNotificationContent(nullptr, "N", szSubject, sizeof(szSubject), szBody, sizeof(szBody)),
              -1);
}

TEST(NotifyContent, TheBodyPassesThroughFourKilobytes)
{
    std::string body;
    // 100 lines of 61 bytes make 6100 bytes, more than 4 KiB. The letters cycle, so a wrong cut
    // point would show.
    for (int i = 0; i < 100; ++i) {
        body += std::string(60, 'a' + i % 26) + "\n";
    }
    fixture::WriteFile("/tmp/notice", "[N]\nSubject: s\n" + body);
    char szSubject[8];
    std::vector<char> out(8192);
    ASSERT_EQ(QORVSysNotifyGetNotificationContent("/tmp/notice", "N", szSubject, sizeof(szSubject), out.data(),
                                                  static_cast<int>(out.size())),
              0);
    // The body is cut after 4095 bytes even though the caller's buffer holds 8192.
    EXPECT_EQ(std::string(out.data()), body.substr(0, 4095));
}

} // namespace
