// Posting an event to the push service: registration first while the unit
// or an account is not registered, the event's fields and its JSON content
// as the server receives them, the custom text, and the pause the reply
// asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "fixture_http.h"
#include "fixture_notify.h"
#include "qlib_szhash.h"
#include "qorv_push.h"

namespace
{

using fixture::Field;
using fixture::Fields;
using Hash = fixture::MacroHash;

// Keys every unit in this file starts with; maillang is the language that the event content later
// carries as its "lan" field (see TheEventsFieldsAndContentArriveIntact).
fixture::KeyValues BaseInfo()
{
    return {{"unique", "qorv_88f6281_ds211"}, {"maillang", "enu"}};
}

// Builds a unit whose two push servers are the given local servers, then installs curl and openssl
// so the library runs its real transfer and digest tools. A key the caller passes in info wins
// over BaseInfo, because emplace on a map leaves an existing key untouched.
void LayOutPushEventUnit(const fixture::HttpServer &one, const fixture::HttpServer &two, fixture::KeyValues info)
{
    fixture::Appliance a;
    for (const auto &[k, v] : BaseInfo()) {
        info.emplace(k, v);
    }
    a.info = info;
    a.defaultsInfo["pushservice_server_1"] = one.Url();
    a.defaultsInfo["pushservice_server_2"] = two.Url();
    // LayOut writes the appliance's files, so it must come before any call into the push library,
    // which reads both server addresses from the defaults file.
    fixture::LayOut(a);
    fixture::DebianTool("curl");
    fixture::DebianTool("openssl");
}

// Reduces the captured requests to their paths, so that one assertion can check the order in which
// the pages were hit.
std::vector<std::string> Pages(const std::vector<fixture::HttpRequest> &requests)
{
    std::vector<std::string> pages;
    for (const auto &r : requests) {
        pages.push_back(r.Path());
    }
    return pages;
}

// Scripts a healthy service page by page. Registration and account pages report success, and the
// event page asks for a pause of 0 so that no test waits between posts. Returns the server so a
// test can chain further Answer calls.
fixture::HttpServer &Service(fixture::HttpServer &server)
{
    server.Answer("register.php", 200, "{\"success\":true}\n");
    server.Answer("im.php", 200, "{\"success\":true}\n");
    server.Answer("event.php", 200, "{\"interval\":0}\n");
    return server;
}

TEST(PushEvent, TheUnitRegistersFirstOnlyWhileNotRegistered)
{
    // Server two answers 500 to everything. Server one is healthy, so server two is never used,
    // but the library still has a second address to read.
    fixture::HttpServer one, two(500);
    Service(one);
    // No pushservice_kx_info_updated key is set, so the unit counts as not registered.
    LayOutPushEventUnit(one, two, {});
    Hash macros;
    macros.Set("%CLIENT_IP%", "10.0.0.9");
    QORVPushserviceSendNotificationForToken("system", "AutoBlockAdd", nullptr, "mobile", &macros.p, nullptr, 1);
    EXPECT_EQ(Pages(one.Requests(2)), (std::vector<std::string>{"/register.php", "/event.php"}));
    // A successful registration records itself in the info file, which is why the next send skips
    // it.
    EXPECT_EQ(fixture::InfoValue("pushservice_kx_info_updated"), "yes");
    QORVPushserviceSendNotificationForToken("system", "AutoBlockAdd", nullptr, "mobile", &macros.p, nullptr, 1);
    // The list holds every request so far, so the second send adds one more event page and no new
    // registration.
    EXPECT_EQ(Pages(one.Requests(3)), (std::vector<std::string>{"/register.php", "/event.php", "/event.php"}));
}

TEST(PushEvent, AFailedRegistrationStopsThePost)
{
    // Every page, including register.php, answers success false, so the registration is refused.
    fixture::HttpServer one(200, "{\"success\":false}\n"), two(500);
    LayOutPushEventUnit(one, two, {});
    Hash macros;
    macros.Set("%CLIENT_IP%", "10.0.0.9");
    QORVPushserviceSendNotificationForToken("system", "AutoBlockAdd", nullptr, "mobile", &macros.p, nullptr, 1);
    // No event page is hit: the post stops once the registration has been refused.
    EXPECT_EQ(Pages(one.Requests()), (std::vector<std::string>{"/register.php"}));
    // The flag is written as no rather than left absent.
    EXPECT_EQ(fixture::InfoValue("pushservice_kx_info_updated"), "no");
}

TEST(PushEvent, AccountsOfTheTargetsAreRegisteredFirst)
{
    fixture::HttpServer one, two(500);
    Service(one);
    // The unit is already registered and has one stored account of each kind, neither of them
    // marked as registered yet.
    LayOutPushEventUnit(one, two,
                        {{"pushservice_kx_info_updated", "yes"},
                         {"pushservice_msn_account", "me@example.com"},
                         {"pushservice_skype_account", "skyper"}});
    Hash macros;
    macros.Set("%CLIENT_IP%", "10.0.0.9");
    QORVPushserviceSendNotificationForToken("system", "AutoBlockAdd", nullptr, "mobile", &macros.p, nullptr, 1);
    // While mobile is the only target, no account is registered.
    EXPECT_EQ(Pages(one.Requests(1)), (std::vector<std::string>{"/event.php"})) << "no account among the targets";
    // The target list names msn and skype, so each account is registered on im.php before the
    // event is posted. The leading comma passes through unchanged as target_filter.
    QORVPushserviceSendNotificationForToken("system", "AutoBlockAdd", nullptr, ",msn,skype", &macros.p, nullptr, 1);
    auto requests = one.Requests(4);
    EXPECT_EQ(Pages(requests), (std::vector<std::string>{"/event.php", "/im.php", "/im.php", "/event.php"}));
    EXPECT_EQ(Field(requests[1].FormFields(), "account"), "me@example.com");
    EXPECT_EQ(Field(requests[2].FormFields(), "account"), "skyper");
    EXPECT_EQ(Field(requests[3].FormFields(), "target_filter"), ",msn,skype");
    EXPECT_EQ(fixture::InfoValue("pushservice_msn_account_updated"), "yes");
}

TEST(PushEvent, TheEventsFieldsAndContentArriveIntact)
{
    fixture::HttpServer one, two(500);
    Service(one);
    // This Answer replaces the reply that Service set for the same page, so the reply asks for a
    // pause of 60.
    one.Answer("event.php", 200, "{\"interval\":60}\n");
    LayOutPushEventUnit(one, two, {{"pushservice_kx_info_updated", "yes"}});
    Hash macros, extra;
    macros.Set("%CLIENT_IP%", "10.0.0.9");
    // The quotes and the backslash test JSON escaping: each one arrives in the content with a
    // backslash before it, while the ampersand stays as it is.
    macros.Set("%NOTE%", "say \"hi\" & go\\now");
    extra.Set("volume", "/volume1");
    // Taken before the send, so the recorded last sending time can be checked to be no earlier
    // than this.
    time_t before = time(nullptr);
    QORVPushserviceSendNotificationForToken("system", "AutoBlockAdd", nullptr, "mobile", &macros.p, &extra.p, 1);
    auto requests = one.Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    Fields fields = requests[0].FormFields();
    // Exactly the six fields checked below, with nothing else added.
    EXPECT_EQ(fields.size(), 6u) << requests[0].body;
    EXPECT_EQ(Field(fields, "target_filter"), "mobile");
    EXPECT_EQ(Field(fields, "event_category"), "system");
    EXPECT_EQ(Field(fields, "kx_token"), "1ff6f45d8933ec8c6328d6262f4a6572");
    EXPECT_EQ(Field(fields, "kx_version"), "2600");
    std::string localTime = Field(fields, "local_time");
    // 25 characters hold a date, a time and a signed four-digit offset, as in 2026-12-13 15:01:43
    // +0000.
    EXPECT_EQ(localTime.size(), 25u) << localTime;
    EXPECT_NE(localTime.find(" +0000"), std::string::npos) << "the '+' arrives as a '+': " << localTime;
    std::string content = Field(fields, "event_content");
    // rfind at position 0 tests for a prefix: the content opens with the event key and the
    // language, ahead of the macros.
    EXPECT_EQ(content.rfind("{\"key\":\"AutoBlockAdd\",\"lan\":\"enu\",", 0), 0u) << content;
    // Macro names lose their percent signs when they become JSON keys.
    EXPECT_NE(content.find("\"CLIENT_IP\":\"10.0.0.9\""), std::string::npos) << content;
    EXPECT_NE(content.find("\"NOTE\":\"say \\\"hi\\\" & go\\\\now\""), std::string::npos) << content;
    // The extra hash becomes a nested object that closes the content.
    EXPECT_NE(content.find(",\"extra_data\":{\"volume\":\"/volume1\"}}"), std::string::npos) << content;
    EXPECT_EQ(content.back(), '}');
    // The send writes both values from the reply, and the pause logic of the next post reads them.
    EXPECT_EQ(fixture::InfoValue("pushservice_sending_interval"), "60");
    EXPECT_GE(std::stol(fixture::InfoValue("pushservice_last_sending_time")), static_cast<long>(before));
}

TEST(PushEvent, TheCustomTextGoesAsRawData)
{
    fixture::HttpServer one, two(500);
    Service(one);
    // This event reply carries no interval, which shows how the pause is read from any reply.
    one.Answer("event.php", 200, "{\"success\":true}\n");
    LayOutPushEventUnit(one, two, {{"pushservice_kx_info_updated", "yes"}});
    // The mails file supplies the event's subject line. The send puts that line into raw_data with
    // its macros left unexpanded, next to the macro values.
    fixture::WriteFile("/usr/qorv/etc/notification/mails", "[AutoBlockAdd]\nSubject: Blocked %CLIENT_IP% now\nbody\n");
    Hash macros;
    macros.Set("%CLIENT_IP%", "10.0.0.9");
    // This entry point takes the category, the targets and the key in a different order from the
    // token variant.
    QORVPushserviceSendNotification("system", "mobile", "AutoBlockAdd", &macros.p, nullptr, 1);
    auto requests = one.Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Field(requests[0].FormFields(), "event_content"),
              "{\"raw_data\":\"Blocked %CLIENT_IP% now\",\"CLIENT_IP\":\"10.0.0.9\"}");
    // The pause is the first value of the reply cut to three characters, so a reply of success
    // true yields tru.
    EXPECT_EQ(fixture::InfoValue("pushservice_sending_interval"), "tru") << "the first value of the reply";
}

TEST(PushEvent, NothingIsPostedWithoutLanguageTargetsOrMacros)
{
    fixture::HttpServer one, two(500);
    Service(one);
    LayOutPushEventUnit(one, two, {{"pushservice_kx_info_updated", "yes"}});
    // Rewriting the info file drops maillang, so the next send finds no language.
    fixture::WriteFile("/etc/qorvinfo.conf", "pushservice_kx_info_updated=\"yes\"\n");
    Hash macros;
    // The empty macro hash does not stop this call before the language check, because the log
    // names the missing language.
    QORVPushserviceSendNotificationForToken("system", "T", nullptr, "mobile", &macros.p, nullptr, 1);
    EXPECT_TRUE(fixture::SyslogHas("Cant get language"));
    // An empty target string and, on the next line, a null macro hash are both refused as wrong
    // parameters.
    QORVPushserviceSendNotificationForToken("system", "T", nullptr, "", &macros.p, nullptr, 1);
    QORVPushserviceSendNotificationForToken("system", "T", nullptr, "mobile", nullptr, nullptr, 1);
    EXPECT_TRUE(fixture::SyslogHas("QORVPushserviceSendNotificationForToken failed: wrong parameter"));
    // None of the three calls reaches the server.
    EXPECT_TRUE(one.Requests().empty());
}

TEST(PushEvent, WithoutBlockAChildPosts)
{
    fixture::HttpServer one, two(500);
    Service(one);
    LayOutPushEventUnit(one, two, {{"pushservice_kx_info_updated", "yes"}});
    Hash macros;
    macros.Set("%CLIENT_IP%", "10.0.0.9");
    // The last argument is left out, so the call does not block and a child process posts. The
    // larger second argument of Requests gives that child time to reach the server.
    QORVPushserviceSendNotification("system", "mobile", "AutoBlockAdd", &macros.p, nullptr);
    auto requests = one.Requests(1, 15000);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path(), "/event.php");
}

} // namespace
