// Mail notification: the settings, the SMTP library's message record, and
// sending a tag's mail through the recording stand-in of the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_log.h"
#include "fixture_mail.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qorv_log.h"
#include "qorv_mail.h"
#include "qorv_notify.h"

namespace
{

// Template file for the default language; Unit writes two sections into it: DiskFull, whose
// subject and body use %HOSTNAME% and %VOL%, and Long, whose whole subject is the caller's
// %SUBJECT%.
const char *const kEnuMails = "/usr/qorv/qorvman/webman/texts/enu/mails";

// Encrypts a plain password the way eventpasscrypted must hold it, so QORVMailGet's decryption can
// be checked to give back the same text.
std::string Stored(const char *szPassword)
{
    char szStored[512];
    EXPECT_NE(QLIBCryptSzEncrypt(szPassword, szStored, sizeof(szStored)), nullptr);
    return szStored;
}

// An appliance "box7" with the mail settings given and the library in place.
void Unit(const fixture::KeyValues &info, const fixture::KeyValues &defaults = {})
{
    fixture::Appliance a;
    a.info = info;
    a.defaultsInfo = defaults;
    fixture::LayOut(a);
    // The length 16 is exactly the length of "box7.example.com"; the subjects expected below show
    // only "box7", the name before the first dot.
    ASSERT_EQ(sethostname("box7.example.com", 16), 0);
    unlink("/etc/qorvsyslog.conf");
    fixture::InstallSmtpLibrary();
    // A section starts at its bracketed tag; the text after "Subject:" keeps its leading blank,
    // which is why every expected subject below starts with a space.
    fixture::WriteFile(kEnuMails,
                       "[DiskFull]\nCategory: Storage\nSubject: Disk full on %HOSTNAME%\n\nVolume %VOL% is full.\n"
                       "[Long]\nSubject: %SUBJECT%\nbody\n");
}

fixture::KeyValues Settings()
{
    // A complete configuration: authentication and SSL on, two addresses, no subject prefix, and
    // the password stored only in encrypted form.
    return {{"eventsmtp", "smtp.example.com"}, {"eventport", "587"},       {"eventauth", "YES"},
            {"eventuser", "mailer"},           {"eventusessl", "yes"},     {"eventmail1", "one@example.com"},
            {"eventmail2", "two@example.com"}, {"eventsubjectprefix", ""}, {"eventpasscrypted", Stored("s3cret!")}};
}

TEST(MailSettings, ReadFromTheInfoFile)
{
    Unit(Settings());
    // QORVMailGet fills the record with heap texts; the template directory stays null until
    // QORVMailTemplateDirSet is called, and QORVMailSettingFree nulls each pointer it releases.
    QORVMAILSETTING s;
    ASSERT_EQ(QORVMailGet(&s), 0);
    EXPECT_STREQ(s.szSMTPServer, "smtp.example.com");
    EXPECT_EQ(s.iPort, 587);
    EXPECT_EQ(s.iAuth, 1);
    EXPECT_STREQ(s.szUser, "mailer");
    EXPECT_STREQ(s.szPassword, "s3cret!");
    EXPECT_EQ(s.iUseSSL, 1);
    EXPECT_STREQ(s.szMail1, "one@example.com");
    EXPECT_STREQ(s.szMail2, "two@example.com");
    EXPECT_STREQ(s.szSubjectPrefix, "");
    EXPECT_EQ(s.szTemplateDir, nullptr);
    ASSERT_EQ(QORVMailTemplateDirSet(&s, "/opt/tpl/"), 0);
    EXPECT_STREQ(s.szTemplateDir, "/opt/tpl/");
    QORVMailSettingFree(&s);
    EXPECT_EQ(s.szSMTPServer, nullptr);
    EXPECT_EQ(s.szPassword, nullptr);
    EXPECT_EQ(s.szTemplateDir, nullptr);
    // The decrypted password must never be written to the system log.
    EXPECT_FALSE(fixture::SyslogHas("s3cret!"));
}

TEST(MailSettings, PortAndSwitchDefaults)
{
    const struct {
        const char *port; // null: absent
        int want;
    } cases[] = {{nullptr, 25}, {"0", 25}, {"", 25}, {"abc", 25}, {"2525", 2525}};
    for (const auto &c : cases) {
        fixture::KeyValues info = {{"eventauth", "no"}};
        if (c.port) {
            info["eventport"] = c.port;
        }
        Unit(info);
        QORVMAILSETTING s;
        ASSERT_EQ(QORVMailGet(&s), 0);
        EXPECT_EQ(s.iPort, c.want) << (c.port ? c.port : "(absent)");
        EXPECT_EQ(s.iAuth, 0);
        // Absent keys come back as empty texts, not null, so callers can compare them without null
        // checks.
        EXPECT_STREQ(s.szSMTPServer, "") << "an absent key is the empty text";
        EXPECT_STREQ(s.szPassword, "");
        QORVMailSettingFree(&s);
    }
    // Without the info file the read fails with -1 and the log line carries the operation name in
    // the form "QORVMailGet (".
    unlink("/etc/qorvinfo.conf");
    QORVMAILSETTING s;
    EXPECT_EQ(QORVMailGet(&s), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get SMTP server setting."));
    const std::vector<std::string> lines = fixture::SyslogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.find("QORVMailGet (") != std::string::npos &&
               line.find("Failed to get SMTP server setting.") != std::string::npos;
    })) << "the line names the operation";
    // A null record is refused with -1 rather than dereferenced.
    EXPECT_EQ(QORVMailGet(nullptr), -1);
}

TEST(MailSettings, APasswordThatCannotBeDecodedFails)
{
    fixture::KeyValues info = Settings();
    info["eventpasscrypted"] = "not base64 !!";
    Unit(info);
    QORVMAILSETTING s;
    // A password that cannot be decrypted fails the whole read, and the texts already read are
    // freed and nulled.
    EXPECT_EQ(QORVMailGet(&s), -1);
    EXPECT_TRUE(fixture::SyslogHas("QLIBCryptSzDecrypt failed"));
    EXPECT_EQ(s.szSMTPServer, nullptr) << "the record's texts are released";
}

std::vector<std::string> ToList(const QORVSMTPADDR *p)
{
    // Flattens the recipient chain in list order, showing a null address as "(null)" so a missing
    // address still counts as an entry.
    std::vector<std::string> out;
    for (; p; p = p->pNext) {
        out.push_back(p->szAddr ? p->szAddr : "(null)");
    }
    return out;
}

TEST(MailRecord, SenderAndRecipients)
{
    const struct {
        const char *name;
        const char *mail1;
        const char *mail2;
        const char *to;
        std::vector<std::string> list;
        const char *from;
    } cases[] = {
        {"both configured", "one@x", "two@x", nullptr, {"two@x", "one@x"}, "one@x"},
        {"mail 1 only", "one@x", "", "", {"one@x"}, "one@x"},
        {"a recipient given", "one@x", "two@x", "to@x", {"to@x"}, "one@x"},
        {"a recipient and no mail 1", "", "two@x", "to@x", {"to@x"}, "to@x"},
        {"nobody", "", "two@x", nullptr, {}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QORVMAILSETTING s = {};
        s.szSMTPServer = strdup("smtp.x");
        s.iPort = 25;
        s.szMail1 = strdup(c.mail1);
        s.szMail2 = strdup(c.mail2);
        QORVSMTP smtp = {};
        ASSERT_EQ(QORVMailFillSMTPStruct(&smtp, &s, "box7 - Acme", c.to), 0);
        EXPECT_EQ(ToList(smtp.pTo), c.list);
        ASSERT_NE(smtp.pFrom, nullptr);
        EXPECT_STREQ(smtp.pFrom->szName, "box7 - Acme");
        if (c.from) {
            EXPECT_STREQ(smtp.pFrom->szAddr, c.from);
        } else {
            EXPECT_EQ(smtp.pFrom->szAddr, nullptr);
        }
        for (QORVSMTPADDR *p = smtp.pTo; p; p = p->pNext) {
            // Only the sender carries the display name passed in.
            EXPECT_EQ(p->szName, nullptr) << "only the sender has a display name";
        }
        // Released as the library's free function would.
        QORVMailSettingFree(&s);
        // The next pointer is saved before each node is freed, since the node can no longer be
        // read afterwards.
        for (QORVSMTPADDR *p = smtp.pTo; p;) {
            QORVSMTPADDR *pNext = p->pNext;
            free(p->szAddr);
            free(p);
            p = pNext;
        }
        free(smtp.pFrom->szName);
        free(smtp.pFrom->szAddr);
        free(smtp.pFrom);
        free(smtp.szServer);
    }
}

TEST(MailRecord, LoginOnlyWithAuthentication)
{
    // Authentication decides whether user and password are copied; TLS follows iUseSSL in both
    // cases.
    for (int auth : {0, 1}) {
        QORVMAILSETTING s = {};
        s.szSMTPServer = strdup("smtp.x");
        s.iPort = 465;
        s.iAuth = auth;
        s.iUseSSL = 1;
        s.szUser = strdup("mailer");
        s.szPassword = strdup("pw");
        s.szMail1 = strdup("one@x");
        QORVSMTP smtp = {};
        ASSERT_EQ(QORVMailFillSMTPStruct(&smtp, &s, "n", nullptr), 0);
        EXPECT_STREQ(smtp.szServer, "smtp.x");
        EXPECT_EQ(smtp.iPort, 465);
        EXPECT_EQ(smtp.iAuth, auth);
        EXPECT_EQ(smtp.iTLS, 1);
        if (auth) {
            EXPECT_STREQ(smtp.szUser, "mailer");
            EXPECT_STREQ(smtp.szPassword, "pw");
        } else {
            EXPECT_EQ(smtp.szUser, nullptr);
            EXPECT_EQ(smtp.szPassword, nullptr);
        }
        free(smtp.szServer);
        free(smtp.szUser);
        free(smtp.szPassword);
        free(smtp.pTo->szAddr);
        free(smtp.pTo);
        free(smtp.pFrom->szName);
        free(smtp.pFrom->szAddr);
        free(smtp.pFrom);
        QORVMailSettingFree(&s);
    }
    QORVMAILSETTING s = {};
    QORVSMTP smtp = {};
    // An empty server is refused with -1 and a log line; a null sender name is also refused.
    EXPECT_EQ(QORVMailFillSMTPStruct(&smtp, &s, "n", nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("SMTP server can't be empty."));
    EXPECT_EQ(QORVMailFillSMTPStruct(&smtp, &s, nullptr, nullptr), -1);
}

// Sends the mail of a tag and waits for it; with a caller hash for %VOL%.
std::vector<fixture::SentMail> Send(const char *szTag, const char *szTo = nullptr, QORVMAILSETTING *pSetting = nullptr,
                                    int bBlock = 1)
{
    // The caller's hash supplies %VOL% for the DiskFull body; with bBlock 1 the call returns only
    // after sending, so the recorded mails can be read at once.
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    QLIBCSzHashSetValue(&psh, "%VOL%", "volume1");
    QORVMailSendMessage(szTag, &psh, szTo, pSetting, bBlock);
    QLIBCSzHashFree(psh);
    return fixture::SentMails();
}

std::string DecodedSubject(const std::string &word)
{
    // A subject must be one encoded word: the 10-byte "=?UTF-8?B?" start, base64 text, and the
    // 2-byte "?=" end; anything else comes back as a marked text so the mismatch shows up in the
    // failure message.
    const std::string start = "=?UTF-8?B?", end = "?=";
    if (word.compare(0, start.size(), start) != 0 || word.size() < start.size() + end.size() ||
        word.compare(word.size() - end.size(), end.size(), end) != 0) {
        return "(not an encoded word: " + word + ")";
    }
    return fixture::Base64Decode(word.substr(start.size(), word.size() - start.size() - end.size()));
}

TEST(MailSend, TheLibraryGetsTheComposedMail)
{
    Unit(Settings());
    std::vector<fixture::SentMail> mails = Send("DiskFull");
    ASSERT_EQ(mails.size(), 1u);
    const fixture::SentMail &m = mails[0];
    EXPECT_EQ(m.server, "smtp.example.com");
    EXPECT_EQ(m.port, 587);
    EXPECT_EQ(m.auth, 1);
    EXPECT_EQ(m.user, "mailer");
    EXPECT_EQ(m.password, "s3cret!");
    EXPECT_EQ(m.tls, 1);
    EXPECT_EQ(m.to, (std::vector<std::string>{"two@example.com", "one@example.com"}));
    EXPECT_EQ(m.from, "one@example.com");
    // The sender name is the short host name, " - ", and a default name, because this
    // configuration sets none.
    EXPECT_EQ(m.fromName, "box7 - Vaultkeeper");
    EXPECT_EQ(DecodedSubject(m.subject), " Disk full on box7");
    EXPECT_EQ(m.body, "Volume volume1 is full.\n");
    EXPECT_EQ(m.headers, "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n");
    EXPECT_TRUE(m.unusedZero);
    // Without maillang the default-language templates are used and the fallback is logged.
    EXPECT_TRUE(fixture::SyslogHas("Failed to get maillang, use enu instead."));
}

TEST(MailSend, LanguageAndSenderName)
{
    fixture::KeyValues info = Settings();
    // maillang selects the template folder of that language, and mailfrom from the defaults file
    // becomes the part of the sender name after "box7 - ".
    info["maillang"] = "cht";
    Unit(info, {{"mailfrom", "Acme"}});
    fixture::WriteFile("/usr/qorv/qorvman/webman/texts/cht/mails", "[DiskFull]\nSubject: 磁碟已滿\n內容\n");
    std::vector<fixture::SentMail> mails = Send("DiskFull");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(DecodedSubject(mails[0].subject), " 磁碟已滿");
    EXPECT_EQ(mails[0].fromName, "box7 - Acme");
}

// The syslog lines holding a text so far.
size_t Count(const std::string &text)
{
    // Counts lines rather than occurrences, so comparing a count taken before a send with one
    // taken after shows whether that send logged the text.
    size_t n = 0;
    for (const std::string &line : fixture::SyslogLines()) {
        n += line.find(text) != std::string::npos;
    }
    return n;
}

TEST(MailSend, SubjectPrefix)
{
    const std::string subject500 = std::string(499, 's'); // and the blank after "Subject:"
    const struct {
        const char *prefix;
        const char *tag;
        std::string subject;
        std::string want;
        bool tooLong;
    } cases[] = {
        {"[NAS] ", "DiskFull", "", "[NAS]  Disk full on box7", false},
        {"", "DiskFull", "", " Disk full on box7", false},
        {"12345678901234567890", "Long", subject500, " " + subject500, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        fixture::KeyValues info = Settings();
        info["eventsubjectprefix"] = c.prefix;
        Unit(info);
        // Clears earlier recorded mails so that only this case's mail is counted.
        unlink("/run/qorvsmtp/sent");
        const char *szTooLong = "subject with prefix is too long (>511 char).";
        size_t nTooLong = Count(szTooLong);
        PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
        QLIBCSzHashSetValue(&psh, "%SUBJECT%", c.subject.c_str());
        QORVMailSendMessage(c.tag, &psh, nullptr, nullptr, 1);
        QLIBCSzHashFree(psh);
        std::vector<fixture::SentMail> mails = fixture::SentMails();
        ASSERT_EQ(mails.size(), 1u);
        // Only 372 bytes are compared: an encoded word of at most 511 bytes leaves 499 base64
        // characters, 124 whole groups of four, which decode to 372 bytes.
        EXPECT_EQ(DecodedSubject(mails[0].subject).substr(0, 372), c.want.substr(0, 372));
        EXPECT_EQ(Count(szTooLong) > nTooLong, c.tooLong);
    }
}

TEST(MailSend, ALongMultiByteSubjectIsShortenedNeverCut)
{
    Unit(Settings());
    // 400 bytes of two-byte characters: its encoded word would not fit 511
    // bytes, so the subject loses whole characters until it does.
    std::string subject;
    // Two bytes per step from 0 stops at 400 bytes; only the first 398 bytes, 199 pairs, are used
    // as the subject.
    while (subject.size() < 400 - 1) {
        subject += "\xc3\xa9";
    }
    PQLIBSZHASH psh = QLIBCSzHashAlloc(512);
    QLIBCSzHashSetValue(&psh, "%SUBJECT%", subject.substr(0, 398).c_str());
    QORVMailSendMessage("Long", &psh, nullptr, nullptr, 1);
    QLIBCSzHashFree(psh);
    std::vector<fixture::SentMail> mails = fixture::SentMails();
    ASSERT_EQ(mails.size(), 1u);
    const std::string &word = mails[0].subject;
    EXPECT_LE(word.size(), 511u);
    EXPECT_EQ(word.substr(word.size() - 2), "?=") << "the encoded word is whole";
    std::string decoded = DecodedSubject(word);
    std::string full = " " + subject.substr(0, 398);
    ASSERT_LE(decoded.size(), full.size());
    EXPECT_EQ(full.compare(0, decoded.size(), decoded), 0) << "the subject's start, unchanged";
    // The decoded text is the blank plus whole pairs, so its length minus one must be even.
    EXPECT_EQ((decoded.size() - 1) % 2, 0u) << "no character was split";
    // As much as fits: 124 groups of three bytes, 372 bytes.
    EXPECT_GE(decoded.size(), 371u);
}

TEST(MailSend, Recipients)
{
    fixture::KeyValues info = Settings();
    info["eventmail1"] = "";
    Unit(info);
    // An explicit recipient is enough, mail 1 empty or not.
    std::vector<fixture::SentMail> mails = Send("DiskFull", "ops@example.com");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, (std::vector<std::string>{"ops@example.com"}));
    EXPECT_EQ(mails[0].from, "ops@example.com");
    // Nobody to send to: mail 2 alone does not count.
    unlink("/run/qorvsmtp/sent");
    EXPECT_TRUE(Send("DiskFull").empty());
    info["eventmail1"] = "one@example.com";
    info["eventsmtp"] = "";
    Unit(info);
    unlink("/run/qorvsmtp/sent");
    // An empty server sends nothing even with a recipient.
    EXPECT_TRUE(Send("DiskFull", "ops@example.com").empty()) << "no server";
}

TEST(MailSend, AGivenSettingsRecordIsUsedAsItIs)
{
    // The info file holds no mail settings, so whatever is sent must come from the record passed
    // in.
    Unit({});
    QORVMAILSETTING s = {};
    s.szSMTPServer = strdup("relay.x");
    s.iPort = 25;
    s.szMail1 = strdup("one@x");
    fixture::WriteFile("/opt/tpl/enu/mails", "[DiskFull]\nSubject: from the folder\n");
    // Templates are then read from this folder plus the language and "mails", here
    // /opt/tpl/enu/mails.
    ASSERT_EQ(QORVMailTemplateDirSet(&s, "/opt/tpl/"), 0);
    std::vector<fixture::SentMail> mails = Send("DiskFull", nullptr, &s);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].server, "relay.x");
    EXPECT_EQ(DecodedSubject(mails[0].subject), " from the folder");
    // The send neither frees nor changes the caller's record; the caller still releases it.
    EXPECT_STREQ(s.szSMTPServer, "relay.x") << "the caller's record stays the caller's";
    QORVMailSettingFree(&s);
}

TEST(MailSend, FailuresOfTheTransferReachTheEventLog)
{
    Unit(Settings());
    // The transfer still takes place and is recorded, but its failure becomes a
    // QORV_MAIL_EVENT_FAILED event whose first text is the server's reply.
    fixture::SmtpFailWith("535 Authentication failed");
    ASSERT_EQ(Send("DiskFull").size(), 1u);
    fixture::Ring ring = fixture::ReadRing("/var/log/qorvsys.log");
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_EQ(ring.records[0].eventId, QORV_MAIL_EVENT_FAILED);
    EXPECT_EQ(ring.records[0].texts[0], "535 Authentication failed");
}

TEST(MailSend, NoLibraryOrNoEncoderSendsNothing)
{
    Unit(Settings());
    unlink("/lib/libqorvsmtp.so");
    EXPECT_TRUE(Send("DiskFull").empty());
    // Without the library nothing is sent and the failed dlopen is logged.
    EXPECT_TRUE(fixture::SyslogHas("dlopen failed."));
    fixture::InstallSmtpLibrary();
    // With the encoder failing the subject cannot be encoded, so nothing is sent.
    fixture::SmtpBase64Fails();
    EXPECT_TRUE(Send("DiskFull").empty());
    EXPECT_TRUE(fixture::SyslogHas("Failed to do base64 encode on subject."));
    // A tag without a section: nothing sent, the failure in the event log.
    unlink("/run/qorvsmtp/nobase64");
    EXPECT_TRUE(Send("Nope").empty());
    EXPECT_TRUE(fixture::SyslogHas("Failed to get mail content."));
    // Empty and null tags send nothing either.
    EXPECT_TRUE(Send("").empty());
    EXPECT_TRUE(Send(nullptr).empty());
}

TEST(MailSend, WithoutBlockingTheCallerDoesNotWait)
{
    Unit(Settings());
    auto start = std::chrono::steady_clock::now();
    // With bBlock 0 the call returns before the mail is sent, so nothing is recorded yet and the
    // call takes well under a second.
    EXPECT_TRUE(Send("DiskFull", nullptr, nullptr, 0).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    // The mail arrives later; WaitForSentMails waits for one recorded mail before its subject is
    // checked.
    std::vector<fixture::SentMail> mails = fixture::WaitForSentMails(1, 20);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(DecodedSubject(mails[0].subject), " Disk full on box7");
}

} // namespace
