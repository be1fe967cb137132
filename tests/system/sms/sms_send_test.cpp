// Sending an SMS through a gateway that records what it received from the
// real download tool: the URL's fields as the gateway decodes them, the
// prefixes of the phone numbers, the rate limit, a template without a
// field, the second phone, and sending from a detached child.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "fixture_http.h"
#include "fixture_notify.h"
#include "qlib_crypt.h"
#include "qlib_err.h"
#include "qlib_szhash.h"
#include "qorv_sms.h"

namespace
{

using fixture::Field;
using fixture::Fields;
using fixture::Stored;
const std::string kWget = "/usr/qorv/bin/wget";

struct Gateway {
    std::string templ = "send?u=@@USER@@&p=@@PASS@@&to=@@PHONE@@&t=@@TEXT@@";
    std::string user = "al&ice #1";
    std::string password = "p+w&d #x";
    std::string phone1code = "49", phone1num = "1701234567";
    std::string phone2code, phone2num;
    std::string interval = "0";
    std::string sepchar = "+";
};

void LayOutSmsSendUnit(const fixture::HttpServer &server, const Gateway &g, const fixture::KeyValues &info = {})
{
    fixture::Appliance a;
    a.info = info;
    fixture::LayOut(a);
    // The length 16 is exactly that of "box7.example.com", and the expected texts below show only
    // "box7" in %HOSTNAME%.
    ASSERT_EQ(sethostname("box7.example.com", 16), 0);
    // Both last-send files are removed so that no earlier test's record can make the rate limit
    // refuse the first message.
    unlink("/tmp/LastSmsTime.Management");
    unlink("/tmp/LastSmsTime.Surveillance");
    // The URL template is the local server's URL followed by the path and query of `templ`, so
    // every request reaches the recording server. The password is written in its stored form, and
    // the settings read it back as plain text.
    fixture::WriteFile("/usr/qorv/etc/qorvsms.conf",
                       "[qorvsms]\nsms_enable=yes\nserver=gateway\nuser=" + g.user + "\npasswd=" + Stored(g.password) +
                           "\nphone1code=" + g.phone1code + "\nphone1num=" + g.phone1num +
                           "\nphone2code=" + g.phone2code + "\nphone2num=" + g.phone2num + "\ninterval=" + g.interval +
                           "\n[gateway]\nport=80\nurl=" + server.Url() + "\ntemplate=" + server.Url() + g.templ +
                           "\nsepchar=" + g.sepchar + "\nneedssl=no\n");
    // The SMS text comes from the Subject line of the tag's section, with the macros filled in, as
    // the expected "Alert ... on box7" shows.
    fixture::WriteFile("/usr/qorv/qorvman/webman/texts/enu/mails",
                       "[DiskFull]\nCategory: Storage\nSubject: Alert %NOTE% on %HOSTNAME%\nbody line\n");
    // The real tool, behind a recorder of its arguments.
    fixture::FakeTool(kWget, "", 0, "exec /usr/bin/wget \"$@\"");
}

// Owns the macro hash that is passed by address to the send call and frees it on scope exit. It
// fills in only %NOTE%.
struct Macros {
    PQLIBSZHASH p = QLIBCSzHashAlloc(512);
    explicit Macros(const std::string &note) { QLIBCSzHashSetValue(&p, "%NOTE%", note.c_str()); }
    ~Macros() { QLIBCSzHashFree(p); }
};

TEST(SmsSend, TheGatewayGetsEveryFieldAsWrittenAndThePasswordStaysOutOfTheArguments)
{
    fixture::HttpServer server;
    LayOutSmsSendUnit(server, Gateway());
    // The note holds "&", "#", "=" and spaces, which would split or cut the query if the text
    // reached the URL unencoded.
    Macros macros("a&b #c d=e");
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    auto requests = server.Requests(1, 5000);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Path(), "/send");
    // The separator stays: the words of the text are joined by "+" as sent.
    EXPECT_NE(requests[0].target.find("&t=Alert+a%26b+%23c+d%3De+on+box7"), std::string::npos) << requests[0].target;
    Fields fields = requests[0].QueryFields();
    EXPECT_EQ(Field(fields, "u"), "al&ice #1");
    // The password holds "+", "&", " " and "#", so it comes back intact only if each of them is
    // percent-encoded.
    EXPECT_EQ(Field(fields, "p"), "p+w&d #x");
    EXPECT_EQ(Field(fields, "to"), "+491701234567");
    EXPECT_EQ(Field(fields, "t"), "Alert a&b #c d=e on box7");
    // Exactly four fields: an unencoded "&" in a value would add a stray field. For example,
    // "al&ice #1" would give u=al plus a field "ice #1".
    EXPECT_EQ(fields.size(), 4u);
    // With "-i -" the URL is read from standard input rather than the argument list, which is how
    // the user and password stay out of the recorded arguments.
    EXPECT_EQ(fixture::ToolCalls(kWget), (std::vector<std::vector<std::string>>{{"-q", "-O", "-", "-i", "-"}}));
    for (const std::string &line : fixture::SyslogLines()) {
        EXPECT_EQ(line.find("w%26d"), std::string::npos) << "the password was logged: " << line;
        EXPECT_EQ(line.find("al%26ice"), std::string::npos) << "the user was logged: " << line;
    }
    // The command is still logged under this prefix, and the loop above checks that the
    // credentials it carries are not shown encoded there.
    EXPECT_TRUE(fixture::SyslogHas("1st phone cmd:"));
}

TEST(SmsSend, PrefixModesOfThePhoneNumbers)
{
    // Each case gives a prefix mode, the unit's info keys, the phone1code written to the conf, and
    // the decoded "to" field the gateway must get. NONE keeps the code as written. PLUS adds "+"
    // even when sms_phone1_prefix is empty. SETTING adds "+" when the key is absent or "+", and
    // nothing when it is empty.
    const struct {
        int mode;
        fixture::KeyValues info;
        std::string code, to;
    } cases[] = {
        {QORV_SMS_PREFIX_NONE, {}, "49", "491701234567"},
        {QORV_SMS_PREFIX_NONE, {}, "+49", "+491701234567"},
        {QORV_SMS_PREFIX_PLUS, {{"sms_phone1_prefix", ""}}, "49", "+491701234567"},
        {QORV_SMS_PREFIX_SETTING, {}, "49", "+491701234567"},
        {QORV_SMS_PREFIX_SETTING, {{"sms_phone1_prefix", ""}}, "49", "491701234567"},
        {QORV_SMS_PREFIX_SETTING, {{"sms_phone1_prefix", "+"}}, "49", "+491701234567"},
    };
    // Each case gets a fresh server and layout, so Requests(1, ...) sees only that case's request.
    for (const auto &c : cases) {
        fixture::HttpServer server;
        Gateway g;
        g.phone1code = c.code;
        LayOutSmsSendUnit(server, g, c.info);
        Macros macros("x");
        QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT, c.mode);
        auto requests = server.Requests(1, 5000);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(Field(requests[0].QueryFields(), "to"), c.to) << "mode " << c.mode << " code " << c.code;
        // A leading plus must reach the wire as %2B, because a bare "+" in a query decodes to a
        // space.
        if (c.to[0] == '+') {
            EXPECT_NE(requests[0].target.find("to=%2B49"), std::string::npos) << requests[0].target;
        }
    }
}

TEST(SmsSend, TheSecondPhoneGetsItsOwnMessage)
{
    fixture::HttpServer server;
    Gateway g;
    g.phone2code = "33";
    g.phone2num = "612345678";
    LayOutSmsSendUnit(server, g);
    Macros macros("x");
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    // The number 1 or 2 given to Requests is the count waited for. The phones are sent in order:
    // phone1 first, then phone2 with the same text.
    auto requests = server.Requests(2, 5000);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Field(requests[0].QueryFields(), "to"), "+491701234567");
    EXPECT_EQ(Field(requests[1].QueryFields(), "to"), "+33612345678");
    EXPECT_EQ(Field(requests[1].QueryFields(), "t"), "Alert x on box7");
    EXPECT_TRUE(fixture::SyslogHas("2nd phone cmd:"));
}

// With interval "5", a Management message is refused if the last one was under 5 minutes ago. The
// Surveillance source keeps its own file.
TEST(SmsSend, TheRateLimitDropsAMessageTooSoon)
{
    fixture::HttpServer server;
    Gateway g;
    g.interval = "5";
    LayOutSmsSendUnit(server, g);
    Macros macros("x");
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    ASSERT_EQ(server.Requests(1, 5000).size(), 1u);
    // A record 180 seconds old is under 5 * 60 = 300, so this second send is refused and only
    // logged.
    fixture::WriteFile("/tmp/LastSmsTime.Management", std::to_string(time(nullptr) - 3 * 60));
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    EXPECT_TRUE(fixture::SyslogHas("Failed to check interval."));
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_SURVEILLANCE);
    // The counts are cumulative: the second request here comes from the Surveillance send.
    EXPECT_EQ(server.Requests(2, 5000).size(), 2u) << "the other source is not limited";
    // A record exactly 300 seconds old passes, so the limit accepts a gap equal to the interval.
    fixture::WriteFile("/tmp/LastSmsTime.Management", std::to_string(time(nullptr) - 5 * 60));
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    EXPECT_EQ(server.Requests(3, 5000).size(), 3u);
}

TEST(SmsSend, ATemplateWithoutAFieldOrATagWithoutTextSendsNothing)
{
    fixture::HttpServer server;
    Gateway g;
    // This template lacks @@PASS@@, and the sender treats that as a failed replacement rather than
    // sending without the password.
    g.templ = "send?u=@@USER@@&to=@@PHONE@@&t=@@TEXT@@";
    LayOutSmsSendUnit(server, g);
    Macros macros("x");
    QORVSmsSendMessage("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    EXPECT_TRUE(fixture::SyslogHas("Failed to replace URL template."));
    // The layout is rebuilt with the default gateway, so the next failure comes only from the
    // unknown tag.
    LayOutSmsSendUnit(server, Gateway());
    QORVSmsSendMessage("NoSuchTag", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get SMS message content."));
    EXPECT_TRUE(server.Requests(1, 1500).empty());
    // Neither failure reaches the download tool at all.
    EXPECT_TRUE(fixture::ToolCalls(kWget).empty());
}

TEST(SmsSend, TheCallersSettingsAreUsedAndLeftAsTheyWere)
{
    fixture::HttpServer server;
    LayOutSmsSendUnit(server, Gateway());
    // The settings are read while the conf exists, and then the file is deleted. The send can
    // therefore succeed only through the caller's `s`.
    QORVSMSSETTING s;
    ASSERT_EQ(QORVSmsGet(&s), 0);
    unlink("/usr/qorv/etc/qorvsms.conf");
    Macros macros("x");
    QORVSmsSendMessage("DiskFull", &macros.p, &s, QORV_SMS_SOURCE_MANAGEMENT);
    // After sending, the caller's password field still holds the plain text.
    EXPECT_STREQ(s.szPassword, "p+w&d #x");
    QORVSmsSettingFree(&s);
    EXPECT_EQ(server.Requests(1, 5000).size(), 1u);
}

TEST(SmsSend, WithoutBlockTheChildSends)
{
    fixture::HttpServer server;
    LayOutSmsSendUnit(server, Gateway());
    Macros macros("from the child");
    time_t start = time(nullptr);
    QORVSmsSendMessageWithoutBlock("DiskFull", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    // Allows one second of slack because time() counts whole seconds. A send that waited for the
    // gateway would also pass if it took under a second.
    EXPECT_LE(time(nullptr) - start, 1) << "the caller returns at once";
    auto requests = server.Requests(1, 10000);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Field(requests[0].QueryFields(), "t"), "Alert from the child on box7");
    // Empty and null tags are passed only to see that these calls return; nothing about them is
    // checked.
    QORVSmsSendMessageWithoutBlock("", &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
    QORVSmsSendMessageWithoutBlock(nullptr, &macros.p, nullptr, QORV_SMS_SOURCE_MANAGEMENT);
}

} // namespace
