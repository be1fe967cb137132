// The notification dispatch: which channels carry an event by the filter
// and the settings, which template is used, and the auto-block list's
// notice of a newly blocked address reaching every channel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "fixture_http.h"
#include "fixture_log.h"
#include "fixture_mail.h"
#include "fixture_notify.h"
#include "qlib_crypt.h"
#include "qlib_szhash.h"
#include "qorv_firewall.h"
#include "qorv_log.h"
#include "qorv_sysnotify.h"

namespace
{

using Calls = std::vector<std::vector<std::string>>;
using fixture::Field;
using fixture::Fields;
using fixture::Stored;
// This filter file maps each tag to the channels allowed for it. It is the only path for which a
// missing file is made by the utilities tool.
const std::string kFilter = "/usr/qorv/etc/notification/notification_filter.setting";
// The desktop notice tool is recorded, and its last argument is the subject with a leading space.
const std::string kNotice = "/usr/qorv/bin/qorvkxmnotify";
const std::string kUtils = "/usr/qorv/bin/notification_utils";
const std::string kEnu = "/usr/qorv/qorvman/webman/texts/enu/mails";
const std::string kGer = "/usr/qorv/qorvman/webman/texts/ger/mails";
// A custom template file. The Unit constructor removes it so that only the test that writes it
// sees it.
const std::string kCustom = "/usr/qorv/etc/notification/mails";

// A unit "box7" with every channel set up: mail (the recording library),
// SMS through `sms`, push through `push`; `info` adds or replaces keys.
struct Unit {
    // `sms` and `push` record what the sender posts. `spare` is only configured as the second push
    // server.
    fixture::HttpServer sms, push, spare{500};
    explicit Unit(const std::string &filter, const fixture::KeyValues &extra = {}, bool withSms = true)
    {
        fixture::Appliance a;
        a.info = {{"unique", "qorv_88f6281_ds211"},
                  {"maillang", "enu"},
                  {"language", "enu"},
                  {"eventsmtp", "smtp.example.com"},
                  {"eventmail1", "one@example.com"},
                  {"eventpasscrypted", Stored("x")},
                  {"pushservice_kx_info_updated", "yes"},
                  {"pushservice_msn_account_updated", "yes"},
                  {"pushservice_skype_account_updated", "yes"},
                  {"pushservice_mobile_enabled", "yes"},
                  {"pushservice_msn_enabled", "no"},
                  {"pushservice_skype_enabled", "no"}};
        // Keys from `extra` replace the defaults above, for example to switch a push service on or
        // to change the language.
        for (const auto &[k, v] : extra) {
            a.info[k] = v;
        }
        a.defaultsInfo["pushservice_server_1"] = push.Url();
        a.defaultsInfo["pushservice_server_2"] = spare.Url();
        fixture::LayOut(a);
        EXPECT_EQ(sethostname("box7.example.com", 16), 0);
        unlink("/etc/qorvsyslog.conf");
        unlink("/tmp/LastSmsTime.Management");
        unlink(kCustom.c_str());
        fixture::RemoveTree("/run/qorvsmtp");
        fixture::InstallSmtpLibrary();
        fixture::DebianTool("wget");
        fixture::DebianTool("curl");
        fixture::DebianTool("openssl");
        fixture::FakeTool(kNotice);
        fixture::FakeTool(kUtils);
        // Every push event is answered with status 200 and an interval of 0.
        push.Answer("event.php", 200, "{\"interval\":0}\n");
        // With `withSms` false the SMS configuration is removed, so reading the SMS settings
        // fails.
        if (withSms) {
            fixture::WriteFile(
                "/usr/qorv/etc/qorvsms.conf",
                "[qorvsms]\nsms_enable=yes\nserver=gw\nuser=u\npasswd=" + Stored("p") +
                    "\nphone1code=49\nphone1num=170\nphone2code=\nphone2num=\ninterval=0\n[gw]\nport=80\n"
                    "url=x\ntemplate=" +
                    sms.Url() + "send?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@\nsepchar=+\nneedssl=no\n");
        } else {
            unlink("/usr/qorv/etc/qorvsms.conf");
        }
        fixture::WriteFile(kEnu, "[AutoBlockAdd]\nCategory: Security\nSubject: Blocked %CLIENT_IP% on %HOSTNAME%\n"
                                 "\n%CLIENT_IP% was blocked at %AUTOBLOCK_TIME% after %AUTOBLOCK_ATTEMPTS% attempts "
                                 "in %AUTOBLOCK_ATTEMPT_MIN% minutes.\n"
                                 "[Other]\nSubject: Other on %HOSTNAME%\nbody\n");
        fixture::WriteFile(kGer, "[AutoBlockAdd]\nSubject: Gesperrt %CLIENT_IP%\nText\n");
        // An empty filter string leaves no filter file at all.
        if (!filter.empty()) {
            fixture::WriteFile(kFilter, filter);
        } else {
            unlink(kFilter.c_str());
        }
    }
};

struct Macros {
    PQLIBSZHASH p = QLIBCSzHashAlloc(512);
    // Only %CLIENT_IP% is given. The host name in the expected texts is filled in by the dispatch
    // itself.
    Macros() { QLIBCSzHashSetValue(&p, "%CLIENT_IP%", "10.0.0.9"); }
    ~Macros() { QLIBCSzHashFree(p); }
};

TEST(NotifyFilter, ChannelsAllowedByTag)
{
    // A leading comma still allows the names after it. An empty value and a quoted empty value
    // allow nothing, and tag names match case-sensitively.
    Unit unit("AutoBlockAdd=mail,sms,mobile\nOther=,msn,skype\nEmpty=\nQuoted=\"\"\n");
    const struct {
        const char *tag, *channel;
        int allowed;
    } cases[] = {
        {"AutoBlockAdd", "mail", 1}, {"AutoBlockAdd", "sms", 1},   {"AutoBlockAdd", "mobile", 1},
        {"AutoBlockAdd", "msn", 0},  {"AutoBlockAdd", "skype", 0}, {"Other", "msn", 1},
        {"Other", "skype", 1},       {"Other", "mail", 0},         {"Missing", "mail", 0},
        {"Empty", "mail", 0},        {"Quoted", "mail", 0},        {"autoblockadd", "mail", 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QORVSysNotifyFilterMatch(c.tag, c.channel), c.allowed) << c.tag << " " << c.channel;
    }
    EXPECT_EQ(QORVSysNotifyFilterMatch(nullptr, "mail"), 0);
    EXPECT_EQ(QORVSysNotifyFilterMatch("AutoBlockAdd", nullptr), 0);
    EXPECT_EQ(QORVSysNotifyFilterMatch("AutoBlockAdd", "mail", nullptr), 0);
    // The utilities tool is not run while the filter file exists.
    EXPECT_TRUE(fixture::ToolCalls(kUtils).empty());
}

TEST(NotifyFilter, AMissingDefaultFilterIsMadeByTheNotificationTool)
{
    Unit unit("");
    fixture::MakeDirs("/usr/qorv/etc/notification");
    // The fake tool writes the filter, so the match succeeds only after `--sync_setting` has made
    // the file.
    fixture::FakeTool(kUtils, "", 0, "printf 'AutoBlockAdd=mail\\n' > " + kFilter);
    EXPECT_EQ(QORVSysNotifyFilterMatch("AutoBlockAdd", "mail"), 1);
    EXPECT_EQ(fixture::ToolCalls(kUtils), (Calls{{"--sync_setting"}}));
    unlink(kFilter.c_str());
    fixture::FakeTool(kUtils);
    // Now the tool writes nothing, so the match fails. For another filter path the tool is not run
    // at all.
    EXPECT_EQ(QORVSysNotifyFilterMatch("AutoBlockAdd", "mail"), 0);
    EXPECT_EQ(QORVSysNotifyFilterMatch("AutoBlockAdd", "mail", "/etc/other.setting"), 0);
    EXPECT_EQ(fixture::ToolCalls(kUtils).size(), 1u) << "only the default filter is made";
}

TEST(NotifyDispatch, MailAndMobileButNoSmsWhenTheFilterSaysSo)
{
    Unit unit("AutoBlockAdd=mail,mobile\n");
    Macros macros;
    // The filter allows mail and mobile, so the notice, one mail and one push event go out, but no
    // SMS.
    ASSERT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), &macros.p, 1), 0);
    EXPECT_EQ(fixture::ToolCalls(kNotice),
              (Calls{{"@administrators", "kxmnotify:system_event", " Blocked 10.0.0.9 on box7"}}));
    auto mails = fixture::SentMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].body.find("10.0.0.9 was blocked"), 0u) << mails[0].body;
    auto events = unit.push.Requests(1);
    ASSERT_EQ(events.size(), 1u);
    // Of the push targets, only mobile is listed because msn and skype are disabled in the unit's
    // info.
    EXPECT_EQ(Field(events[0].FormFields(), "target_filter"), "mobile");
    EXPECT_NE(Field(events[0].FormFields(), "event_content").find("\"CLIENT_IP\":\"10.0.0.9\""), std::string::npos);
    EXPECT_TRUE(unit.sms.Requests().empty()) << "SMS is enabled but not allowed";
}

TEST(NotifyDispatch, ATagMissingFromTheFilterGetsOnlyTheDesktopNotice)
{
    // A tag missing from the filter still gets the desktop notice, but no other channel.
    Unit unit("Other=mail,sms,mobile,msn,skype\n");
    Macros macros;
    ASSERT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), &macros.p, 1), 0);
    EXPECT_EQ(fixture::ToolCalls(kNotice).size(), 1u);
    EXPECT_TRUE(fixture::SentMails().empty());
    EXPECT_TRUE(unit.push.Requests().empty());
    EXPECT_TRUE(unit.sms.Requests().empty());
}

TEST(NotifyDispatch, EveryChannelAndTheTargetListWithoutMobile)
{
    // "YES" does not count as enabled, so mobile drops out of the target list. The event is still
    // sent, to ",msn,skype".
    Unit unit("AutoBlockAdd=mail,sms,mobile,msn,skype\n", {{"pushservice_mobile_enabled", "YES"},
                                                           {"pushservice_msn_enabled", "yes"},
                                                           {"pushservice_skype_enabled", "yes"}});
    // Without macros, %CLIENT_IP% stays literal in the SMS text while %HOSTNAME% is still filled
    // in.
    ASSERT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), nullptr, 1), 0);
    auto sms = unit.sms.Requests(1);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(Field(sms[0].QueryFields(), "t"), "Blocked %CLIENT_IP% on box7");
    auto events = unit.push.Requests(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Field(events[0].FormFields(), "target_filter"), ",msn,skype") << "\"YES\" is not \"yes\"";
    EXPECT_NE(Field(events[0].FormFields(), "event_content").find("\"HOSTNAME\":\"box7\""), std::string::npos)
        << "without macros the host name is sent";
    EXPECT_EQ(fixture::SentMails().size(), 1u);
}

TEST(NotifyDispatch, TheCustomTemplateServesEveryChannel)
{
    Unit unit("AutoBlockAdd=mail,sms,mobile\n");
    fixture::WriteFile(kCustom, "[AutoBlockAdd]\nSubject: Custom %CLIENT_IP%\nMy own text.\n");
    Macros macros;
    // The custom file's text is used for the notice, the mail body and the SMS. The push raw_data
    // carries the subject with its macros still unreplaced.
    ASSERT_EQ(SysNotifyISendWithTemplate("AutoBlockAdd", &macros.p, 1), 0);
    EXPECT_EQ(fixture::ToolCalls(kNotice), (Calls{{"@administrators", "kxmnotify:system_event", " Custom 10.0.0.9"}}));
    auto mails = fixture::SentMails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].body, "My own text.\n");
    auto sms = unit.sms.Requests(1);
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(Field(sms[0].QueryFields(), "t"), "Custom 10.0.0.9");
    auto events = unit.push.Requests(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Field(events[0].FormFields(), "event_content").rfind("{\"raw_data\":\"Custom %CLIENT_IP%\"", 0), 0u);

    fixture::ToolCalls(kNotice);
    // A tag with no section in the custom file falls back to the language template.
    ASSERT_EQ(SysNotifyISendWithTemplate("Other", &macros.p, 1), 0) << "a tag without custom text";
    EXPECT_EQ(fixture::ToolCalls(kNotice).back().back(), " Other on box7");
}

TEST(NotifyDispatch, TheLanguageChoosesTheTemplates)
{
    const struct {
        fixture::KeyValues info;
        std::string subject;
    } cases[] = {
        {{{"language", "ger"}}, " Gesperrt 10.0.0.9"},
        {{{"language", "def"}}, " Blocked 10.0.0.9 on box7"},
    };
    for (const auto &c : cases) {
        Unit unit("", c.info);
        // The filter allows no channel, so only the notice is recorded, and its subject shows the
        // template used.
        fixture::WriteFile(kFilter, "AutoBlockAdd=\n");
        Macros macros;
        ASSERT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), &macros.p, 1), 0);
        EXPECT_EQ(fixture::ToolCalls(kNotice).back().back(), c.subject);
    }
    Unit unit("AutoBlockAdd=\n");
    // The info file is replaced by one without maillang, so the dispatch logs the fallback and
    // uses enu.
    fixture::WriteFile("/etc/qorvinfo.conf", "eventsmtp=\"\"\n");
    Macros macros;
    ASSERT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), &macros.p, 1), 0);
    EXPECT_EQ(fixture::ToolCalls(kNotice).back().back(), " Blocked 10.0.0.9 on box7") << "no language: enu";
    EXPECT_TRUE(fixture::SyslogHas("Failed to get maillang, use enu instead."));
}

TEST(NotifyDispatch, NoSmsConfigurationLeavesOnlySmsOut)
{
    // Without an SMS configuration, only SMS is dropped; the notice, the mail and the push event
    // still go.
    Unit unit("AutoBlockAdd=mail,sms,mobile\n", {}, false);
    Macros macros;
    ASSERT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), &macros.p, 1), 0);
    EXPECT_TRUE(fixture::SyslogHas("QORVSmsGet failed"));
    EXPECT_EQ(fixture::ToolCalls(kNotice).size(), 1u);
    EXPECT_EQ(fixture::SentMails().size(), 1u);
    EXPECT_EQ(unit.push.Requests(1).size(), 1u);
}

TEST(NotifyDispatch, WhatCannotBeComposedFails)
{
    Unit unit("AutoBlockAdd=mail\n");
    Macros macros;
    // A null tag or a null filter path fails with "Wrong parameters".
    EXPECT_EQ(SysNotifyISend(nullptr, nullptr, kFilter.c_str(), &macros.p, 1), -1);
    EXPECT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, nullptr, &macros.p, 1), -1);
    EXPECT_TRUE(fixture::SyslogHas("Wrong parameters"));
    EXPECT_EQ(SysNotifyISend("NoSuchTag", nullptr, kFilter.c_str(), &macros.p, 1), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get mail content."));
    // A custom folder is given, but it has no text for this tag.
    EXPECT_EQ(SysNotifyISend("AutoBlockAdd", "/usr/qorv/etc/notification/", kFilter.c_str(), &macros.p, 1), -1)
        << "a custom folder without the tag's text";
    EXPECT_TRUE(fixture::SyslogHas("Failed to get customized mail content."));
    // Without the info file the mail settings cannot be read, and the send fails.
    unlink("/etc/qorvinfo.conf");
    EXPECT_EQ(SysNotifyISend("AutoBlockAdd", nullptr, kFilter.c_str(), &macros.p, 1), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVMailGet failed"));
    // None of these failures reaches the desktop notice.
    EXPECT_TRUE(fixture::ToolCalls(kNotice).empty());
}

TEST(NotifyAutoBlock, ANewlyBlockedAddressIsLoggedAndAnnouncedOnEveryChannel)
{
    // Attempts 7 and minutes 3 must appear in the mail body and in the push content.
    Unit unit("AutoBlockAdd=mail,sms,mobile\n",
              {{"autoblock_attempts", "7"}, {"autoblock_attempt_min", "3"}, {"autoblock_expriedday", "0"}});
    // The deny file and the system log are removed, so this address counts as newly blocked and
    // the log holds only this event.
    unlink(QORV_AUTOBLOCK_DENY_FILE);
    char szLog[256];
    ASSERT_EQ(QORVLogGet1(QORV_LOG_SYSTEM, szLog, sizeof(szLog)), 0);
    unlink(szLog);
    ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.9"), 0);
    // Sending runs in the background, so each channel is waited for.
    auto mails = fixture::WaitForSentMails(1, 20);
    auto sms = unit.sms.Requests(1, 20000);
    auto events = unit.push.Requests(1, 20000);
    EXPECT_EQ(fixture::ToolCalls(kNotice),
              (Calls{{"@administrators", "kxmnotify:system_event", " Blocked 10.0.0.9 on box7"}}));
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].body.find(" after 7 attempts in 3 minutes."), std::string::npos) << mails[0].body;
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(Field(sms[0].QueryFields(), "t"), "Blocked 10.0.0.9 on box7");
    ASSERT_EQ(events.size(), 1u);
    std::string content = Field(events[0].FormFields(), "event_content");
    for (const char *member : {"\"CLIENT_IP\":\"10.0.0.9\"", "\"AUTOBLOCK_ATTEMPTS\":\"7\"",
                               "\"AUTOBLOCK_ATTEMPT_MIN\":\"3\"", "\"HOSTNAME\":\"box7\"", "\"AUTOBLOCK_TIME\":\""}) {
        EXPECT_NE(content.find(member), std::string::npos) << member << " in " << content;
    }
    fixture::Ring ring = fixture::ReadRing(szLog);
    ASSERT_EQ(ring.records.size(), 1u);
    EXPECT_EQ(ring.records[0].eventId, 0x12A00003u);
    EXPECT_EQ(ring.records[0].level, 2);
    EXPECT_EQ(ring.records[0].texts[0], "10.0.0.9");
    // The second text of the log record is the block time, checked only to be 24 characters long.
    EXPECT_EQ(ring.records[0].texts[1].size(), 24u) << ring.records[0].texts[1];

    // Renewing the address tells no one.
    ASSERT_EQ(QORVAutoBlockIPAdd("10.0.0.9"), 0);
    // The two seconds give any background sending time to show up before the counts are checked.
    sleep(2);
    EXPECT_EQ(fixture::ToolCalls(kNotice).size(), 1u);
    EXPECT_EQ(fixture::ReadRing(szLog).records.size(), 1u);
}

} // namespace
