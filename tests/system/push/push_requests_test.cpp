// The push service's requests as a real server receives them from the real
// transfer tool: the device token, the digest, the fallback server, the
// registration of the unit and the accounts, the pause of a reply and the
// wait it makes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "fixture_http.h"
#include "fixture_notify.h"
#include "qlib_err.h"
#include "qlib_guard.h"
#include "qlib_proc.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_push.h"

namespace
{

using fixture::Field;
using fixture::Fields;
using Hash = fixture::MacroHash;

// Unlike the event tests, the server addresses end in a path, so a request's page shows which
// server took it. customSerial, when given, is the serial the token is built from instead of the
// flash serial.
void LayOutPushRequestsUnit(const fixture::HttpServer &one, const fixture::HttpServer &two,
                            const fixture::KeyValues &info = {}, const std::string &customSerial = "")
{
    fixture::Appliance a;
    a.info = info;
    a.info.emplace("unique", a.unique); // the running system's copy of the model
    a.customSerial = customSerial;
    a.defaultsInfo["pushservice_server_1"] = one.Url() + "one/";
    a.defaultsInfo["pushservice_server_2"] = two.Url() + "two/";
    fixture::LayOut(a);
    fixture::DebianTool("curl");
    fixture::DebianTool("openssl");
}

// Names of the files in /tmp that begin with pushservice_header, so a test can check that a
// request leaves none behind. If /tmp cannot be opened, the list is empty.
std::vector<std::string> HeaderFilesLeft()
{
    std::vector<std::string> names;
    DIR *dir = opendir("/tmp");
    // The loop condition reads the next entry only while the directory is open.
    while (dirent *e = dir ? readdir(dir) : nullptr) {
        if (std::string(e->d_name).rfind("pushservice_header", 0) == 0) {
            names.push_back(e->d_name);
        }
    }
    if (dir) {
        closedir(dir);
    }
    return names;
}

// Per the case comments, a first digest digit of 0 means one iteration and f means sixteen, so a
// digit d gives d+1 iterations.
TEST(PushToken, IterationsFollowTheFirstDigitOfTheSerialsDigest)
{
    fixture::HttpServer one, two;
    LayOutPushRequestsUnit(one, two);
    const struct {
        std::string serial, token;
    } cases[] = {
        {"QV00000012", "d81ee663852d95abeeb3c17cdab5224d"}, // digest begins with 0: one iteration
        {"QV00000007", "8f70e57dc50e1fa920515a0a00ce30df"}, // digest begins with f: sixteen
        {"1130LWN000", "1ff6f45d8933ec8c6328d6262f4a6572"},
    };
    for (const auto &c : cases) {
        // 33 bytes hold the 32 hex characters and the terminator.
        char szToken[33] = {};
        ASSERT_EQ(QORVKxtokenGenerateToken(c.serial.c_str(), szToken, sizeof(szToken)), 0);
        EXPECT_EQ(std::string(szToken), c.token) << c.serial;
    }
    char szToken[33];
    // Both calls return -1: the first for a null serial, the second for a buffer of 32, which is
    // one short of the 32 characters plus terminator.
    EXPECT_EQ(QORVKxtokenGenerateToken(nullptr, szToken, sizeof(szToken)), -1);
    EXPECT_EQ(QORVKxtokenGenerateToken("x", szToken, 32), -1);
}

TEST(PushToken, TheCustomSerialElseTheUnitsFirstTenCharacters)
{
    fixture::HttpServer one, two;
    LayOutPushRequestsUnit(one, two);
    char szSerial[16], szToken[33];
    ASSERT_EQ(QORVKxtokenGetToken(szSerial, sizeof(szSerial), szToken, sizeof(szToken)), 0);
    // Without a custom serial, the serial is the first ten characters of the flash serial.
    EXPECT_STREQ(szSerial, "1130LWN000");
    EXPECT_STREQ(szToken, "1ff6f45d8933ec8c6328d6262f4a6572");

    // The custom serial's line end is dropped before the token is built.
    LayOutPushRequestsUnit(one, two, {}, "CUSTOM-SN-7\n");
    ASSERT_EQ(QORVKxtokenGetToken(szSerial, sizeof(szSerial), szToken, sizeof(szToken)), 0);
    EXPECT_STREQ(szSerial, "CUSTOM-SN-7");
    EXPECT_STREQ(szToken, "2090dfe31f0c437049da077c1c18e3a2");

    // With neither serial file present, the call fails and logs the flash message.
    unlink("/proc/sys/kernel/qorv_custom_serial");
    unlink("/proc/sys/kernel/qorv_serial");
    EXPECT_EQ(QORVKxtokenGetToken(szSerial, sizeof(szSerial), szToken, sizeof(szToken)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get serial number from flash."));
}

TEST(PushToken, DigestsComeFromTheDigestTool)
{
    fixture::HttpServer one, two;
    LayOutPushRequestsUnit(one, two);
    char szDigest[33];
    // The digest of the empty string is the well-known MD5 of no input, which shows the text is
    // piped without a line end.
    ASSERT_EQ(GetMd5String("", szDigest, sizeof(szDigest)), 0);
    EXPECT_STREQ(szDigest, "d41d8cd98f00b204e9800998ecf8427e");
    ASSERT_EQ(GetMd5String("hello world", szDigest, sizeof(szDigest)), 0);
    EXPECT_STREQ(szDigest, "5eb63bbbe01eeed093cb22bb8f5acdc3") << "the text without a line end";
    EXPECT_EQ(GetMd5String(nullptr, szDigest, sizeof(szDigest)), -1);
    // With the tool removed the pipe fails, and the call reports -1 and logs the path.
    unlink("/usr/qorv/bin/openssl");
    EXPECT_EQ(GetMd5String("x", szDigest, sizeof(szDigest)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to pipe /usr/qorv/bin/openssl"));
}

TEST(PushReply, ThePauseIsTheFirstValueCutToThreeCharacters)
{
    const struct {
        std::string reply, interval;
    } cases[] = {
        {"{\"interval\":60}", "60"},
        {"{\"interval\":1234}", "123"},
        {"{\"interval\":30,\"success\":true}", "30,"}, // the first value must be the pause
        {"{\"success\":true,\"interval\":30}", "tru"},
        {"no colon here}", "<untouched>"},
        {"{\"interval\":60", "<untouched>"},
        {":}", ""},
    };
    // The pause is the up to three characters after the first colon, ending at the closing brace,
    // and it is taken only if both a colon and a brace occur. For example, ":}" has nothing
    // between them and gives "", while "{\"interval\":1234}" is cut to "123".
    for (const auto &c : cases) {
        // Three characters and a terminator. "<u>" marks a buffer that the call left untouched.
        char szInterval[4] = "<u>";
        GetSendingInterval(c.reply.c_str(), szInterval);
        std::string got = std::string(szInterval) == "<u>" ? "<untouched>" : szInterval;
        EXPECT_EQ(got, c.interval) << c.reply;
    }
    // The call logs under its own name.
    EXPECT_TRUE(fixture::SyslogHas("GetSendingInterval("));
}

TEST(PushRequest, Server1At500ThenServer2)
{
    // Server one fails with 500, so the request falls back to server two. Server two's body starts
    // with empty lines and has a second line after the JSON.
    fixture::HttpServer one(500, "broken\n"), two(200, "\n\n{\"interval\":60}\nsecond line\n");
    LayOutPushRequestsUnit(one, two);
    Hash params;
    params.Set("quote", "say \"hi\"");
    params.Set("amp", "a&b=c");
    // The '+', '&', '=', the quotes, a leading '@' and the empty value must all arrive as their
    // literal text.
    params.Set("plus", "2026-12-13 15:01:43 +0100");
    params.Set("at", "@/etc/shadow");
    params.Set("blank", "");
    char szReply[4096];
    ASSERT_EQ(QORVSendSnsRequest("event.php", params.p, szReply, sizeof(szReply)), 0);
    EXPECT_STREQ(szReply, "{\"interval\":60}\n") << "the first non-empty line of the body";
    auto first = one.Requests(1), second = two.Requests(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].method, "POST");
    EXPECT_EQ(first[0].Path(), "/one/event.php");
    EXPECT_EQ(second[0].Path(), "/two/event.php");
    // Both servers receive the same five fields, so the fallback resends the whole request.
    for (const auto &request : {first[0], second[0]}) {
        Fields fields = request.FormFields();
        EXPECT_EQ(fields.size(), 5u) << request.body;
        EXPECT_EQ(Field(fields, "quote"), "say \"hi\"");
        EXPECT_EQ(Field(fields, "amp"), "a&b=c");
        EXPECT_EQ(Field(fields, "plus"), "2026-12-13 15:01:43 +0100");
        EXPECT_EQ(Field(fields, "at"), "@/etc/shadow");
        EXPECT_EQ(Field(fields, "blank"), "");
    }
    EXPECT_TRUE(fixture::SyslogHas("Send SNS request to " + one.Url() + "one/ failed, try " + two.Url() + "two/"));
    // No file named pushservice_header... remains in /tmp after the two attempts.
    EXPECT_TRUE(HeaderFilesLeft().empty());
}

// The fields reach the transfer tool on its standard input; the service
// must see exactly the request the tool sends for the same fields given in
// its arguments, whatever bytes the values hold.
TEST(PushRequest, TheRequestIsTheOneOfTheFieldsGivenAsArguments)
{
    fixture::HttpServer one(200, "ok\n"), two(500, "");
    LayOutPushRequestsUnit(one, two);
    Hash params;
    params.Set("kx_token", "1ff6f45d8933ec8c6328d6262f4a6572");
    params.Set("quote", "say \"hi\" \\ back\\slash\\");
    // Line ends, a tab, a vertical tab and other control bytes must pass through the tool's
    // standard input unchanged.
    params.Set("lines", "one\ntwo\r\nthree\tfour\vfive\x01\x1f end");
    params.Set("signs", "a&b=c+d %41 #x @/etc/shadow ; 'q' `x` $(y)");
    params.Set("utf8", "Gr\xc3\xbc\xc3\x9f"
                       "e \xe2\x82\xac");
    params.Set("blank", "");
    // A value of 5000 bytes checks that long values go through whole.
    params.Set("long", std::string(5000, 'z'));
    char szReply[4096];
    ASSERT_EQ(QORVSendSnsRequest("event.php", params.p, szReply, sizeof(szReply)), 0);

    // The same fields, in the same order, as arguments of the same tool.
    std::vector<std::string> args = {"/usr/bin/curl", "-s", "-o", "/dev/null", "-H", "Expect:"};
    // The keys are enumerated in the hash's own order, so both requests list the fields alike.
    SzListOwner keys(QLIBCSzListAlloc(512));
    ASSERT_GE(QLIBCSzHashEnumKey(params.p, &keys.p), 0);
    for (uint32_t i = 0; i < keys.p->nItem; ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, static_cast<int>(i));
        args.push_back("--data-urlencode");
        // Each field is passed as name=value to --data-urlencode, which encodes only the part
        // after the first '='.
        args.push_back(std::string(szKey) + "=" + QLIBCSzHashGetValue(params.p, szKey));
    }
    // The same page on server one, so its second request can be compared with the first.
    args.push_back(one.Url() + "one/event.php");
    std::vector<char *> argv;
    for (std::string &arg : args) {
        // The exec call needs mutable char pointers. The data() of the strings in args stays valid
        // as long as args is not changed.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The tool runs with -s, with the body sent to /dev/null and with an empty Expect header,
    // which makes curl leave that header out. The headers the library sends are compared against
    // this request.
    ASSERT_EQ(QLIBCProcExecPipe(argv[0], argv.data(), nullptr, 0, nullptr, 0), 0);

    auto requests = one.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, requests[1].method);
    EXPECT_EQ(requests[0].target, requests[1].target);
    EXPECT_EQ(requests[0].headers, requests[1].headers);
    // An empty result means the two bodies are equal.
    EXPECT_EQ(fixture::FirstDifference(requests[0].body, requests[1].body), "");
    // Once decoded, the control bytes come back exactly as they were set.
    EXPECT_EQ(Field(requests[0].FormFields(), "lines"), "one\ntwo\r\nthree\tfour\vfive\x01\x1f end");
}

TEST(PushRequest, BothServersFailingOrMissingFail)
{
    // Server two's 404 counts as a failure, as 500 does.
    fixture::HttpServer one(500, "x\n"), two(404, "y\n");
    LayOutPushRequestsUnit(one, two);
    Hash params;
    params.Set("k", "v");
    char szReply[4096];
    EXPECT_EQ(QORVSendSnsRequest("event.php", params.p, szReply, sizeof(szReply)), -1);
    // Server one failed first, so server two was tried.
    EXPECT_EQ(two.Requests(1).size(), 1u);
    EXPECT_TRUE(fixture::SyslogHas("Send SNS request to " + two.Url() + "two/ failed"));
    // An Answer with an empty page name covers every page. An empty body is still a failure.
    two.Answer("", 200, "");
    EXPECT_EQ(QORVSendSnsRequest("event.php", params.p, szReply, sizeof(szReply)), -1) << "an empty body";

    Hash empty;
    // The error is cleared first, so the codes checked below come from these calls.
    QLIBCErrSet(0, nullptr, 0);
    // An empty hash and, two lines down, a null page are refused before any request is made, each
    // with its own error code.
    EXPECT_EQ(QORVSendSnsRequest("event.php", empty.p, szReply, sizeof(szReply)), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x2A00);
    EXPECT_EQ(QORVSendSnsRequest(nullptr, params.p, szReply, sizeof(szReply)), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);

    // A layout that knows only server one's address.
    fixture::Appliance a;
    a.defaultsInfo["pushservice_server_1"] = one.Url();
    fixture::LayOut(a);
    // Counted first, because the server keeps its earlier requests.
    size_t before = one.Requests().size();
    EXPECT_EQ(QORVSendSnsRequest("event.php", params.p, szReply, sizeof(szReply)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Cant get pushservice_server_2 in /etc.defaults/qorvinfo.conf"));
    EXPECT_EQ(one.Requests().size(), before) << "both servers must be known before any request";
}

TEST(PushRegister, TheUnitIsRegisteredOnlyOnSuccess)
{
    // A reply of success false is a refusal.
    fixture::HttpServer one(200, "{\"success\":false}\n"), two(500, "");
    LayOutPushRequestsUnit(one, two);
    char szReply[4096];
    EXPECT_EQ(QORVPushserviceUpdateKxInfo(szReply, sizeof(szReply)), -1);
    EXPECT_EQ(fixture::InfoValue("pushservice_kx_info_updated"), "no");
    EXPECT_TRUE(fixture::SyslogHas("Failed to update kx info to SNS server, response: {\"success\":false}"));

    one.Answer("register.php", 200, "{\"success\":true}\n");
    ASSERT_EQ(QORVPushserviceUpdateKxInfo(szReply, sizeof(szReply)), 0);
    EXPECT_EQ(fixture::InfoValue("pushservice_kx_info_updated"), "yes");
    // The first request is the refused registration; the second is the successful one.
    auto requests = one.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Path(), "/one/register.php");
    Fields fields = requests[1].FormFields();
    EXPECT_EQ(Field(fields, "action"), "kx_info");
    // The model is taken from the unit's unique key.
    EXPECT_EQ(Field(fields, "model"), "qorv_88f6281_ds211");
    EXPECT_EQ(Field(fields, "kx_version"), "2600");
    EXPECT_EQ(Field(fields, "kx_token"), "1ff6f45d8933ec8c6328d6262f4a6572");
    // kx_sn is the ten-character serial that the token was built from.
    EXPECT_EQ(Field(fields, "kx_sn"), "1130LWN000");
    EXPECT_EQ(fields.size(), 5u);
}

TEST(PushRegister, AccountsAreRegisteredOrCancelled)
{
    fixture::HttpServer one(200, "{\"success\":true}\n"), two(500, "");
    LayOutPushRequestsUnit(one, two);
    char szReply[4096];
    // An ampersand in the account arrives intact.
    ASSERT_EQ(QORVPushserviceUpdateMsnAccount("me&you@example.com", "system", szReply, sizeof(szReply)), 0);
    EXPECT_EQ(fixture::InfoValue("pushservice_msn_account_updated"), "yes");
    // A null account cancels the registration: the action becomes cancel_skype_account, and only
    // three fields are sent, with no bot_name and no account.
    ASSERT_EQ(QORVPushserviceUpdateSkypeAccount(nullptr, "system", szReply, sizeof(szReply)), 0);
    EXPECT_EQ(fixture::InfoValue("pushservice_skype_account_updated"), "yes");
    auto requests = one.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path(), "/one/im.php");
    Fields msn = requests[0].FormFields();
    EXPECT_EQ(Field(msn, "action"), "update_msn_account");
    EXPECT_EQ(Field(msn, "bot_name"), "true");
    EXPECT_EQ(Field(msn, "event_category"), "system");
    EXPECT_EQ(Field(msn, "account"), "me&you@example.com");
    EXPECT_EQ(Field(msn, "kx_token"), "1ff6f45d8933ec8c6328d6262f4a6572");
    Fields skype = requests[1].FormFields();
    EXPECT_EQ(Field(skype, "action"), "cancel_skype_account");
    // "<absent>" is what Field gives for a key that is not in the form.
    EXPECT_EQ(Field(skype, "bot_name"), "<absent>");
    EXPECT_EQ(Field(skype, "account"), "<absent>");
    EXPECT_EQ(skype.size(), 3u);

    // Every page now refuses, and a failed update sets its flag to no.
    one.Answer("", 200, "{\"success\":false}\n");
    EXPECT_EQ(QORVPushserviceUpdateSkypeAccount("me", "system", szReply, sizeof(szReply)), -1);
    EXPECT_EQ(fixture::InfoValue("pushservice_skype_account_updated"), "no");
    // A null category is refused as a wrong parameter.
    EXPECT_EQ(QORVPushserviceUpdateMsnAccount("me", nullptr, szReply, sizeof(szReply)), -1);
    EXPECT_TRUE(fixture::SyslogHas("QORVPushserviceUpdateMsnAccount failed: wrong parameter"));
}

TEST(PushPause, TheWaitEndsWhenThePauseHasPassedAndNeverLastsLonger)
{
    fixture::HttpServer one, two;
    time_t now = time(nullptr);
    // With a pause of 2 and a last post one second ago, the wait lasts about one more second.
    LayOutPushRequestsUnit(
        one, two, {{"pushservice_sending_interval", "2"}, {"pushservice_last_sending_time", std::to_string(now - 1)}});
    PushserviceIIntervalWait();
    EXPECT_GE(time(nullptr), now + 1) << "waited until the pause after the last post";

    now = time(nullptr);
    // A last post far in the future is treated as now, so the wait lasts one pause and not 100000
    // seconds.
    LayOutPushRequestsUnit(
        one, two,
        {{"pushservice_sending_interval", "1"}, {"pushservice_last_sending_time", std::to_string(now + 100000)}});
    PushserviceIIntervalWait();
    time_t after = time(nullptr);
    EXPECT_GE(after, now + 1);
    EXPECT_LT(after, now + 60) << "a last post in the future counts as now";

    now = time(nullptr);
    // The last post was at second 1000 after the epoch, so the pause is long over and there is no
    // wait.
    LayOutPushRequestsUnit(one, two,
                           {{"pushservice_sending_interval", "60"}, {"pushservice_last_sending_time", "1000"}});
    PushserviceIIntervalWait();
    EXPECT_LT(time(nullptr), now + 2) << "the pause passed long ago";
}

} // namespace
