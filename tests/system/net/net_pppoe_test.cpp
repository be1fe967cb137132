// PPPoE settings ("pppoe.conf", "pap-secrets"), the switch and the state of
// the link, with the PPPoE tools as fake tools and the link's process as a
// test child.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"
#include "fixture_netsvc.h"
#include "qlib_err.h"
#include "qorv_net.h"

namespace
{

// The paths the code under test reads and writes. SetUp fakes the start and stop tools. The status
// test starts a RunningProgram at kLink to stand for a live link.
const std::string kConf = "/etc/ppp/pppoe.conf";
const std::string kSecrets = "/etc/ppp/pap-secrets";
const std::string kStart = "/usr/sbin/adsl-start";
const std::string kStop = "/usr/sbin/adsl-stop";
const std::string kLink = "/usr/sbin/adsl-connect";

// Zeroes the whole record, then copies each string with one byte held back. Every field therefore
// keeps a terminator, even when a source fills it, and longer sources are cut.
PPPoEConf Conf(const char *szEth, const char *szUser, const char *szPassword)
{
    PPPoEConf conf;
    memset(&conf, 0, sizeof(conf));
    strncpy(conf.szEth, szEth, sizeof(conf.szEth) - 1);
    strncpy(conf.szUser, szUser, sizeof(conf.szUser) - 1);
    strncpy(conf.szPassword, szPassword, sizeof(conf.szPassword) - 1);
    return conf;
}

// Searches the raw info file for pppoe_enable="yes" first and then for "no". Any other stored
// value, such as "YES", or a missing key, gives "<absent>".
std::string Switch()
{
    std::string text = fixture::ReadFile("/etc/qorvinfo.conf");
    for (const char *szValue : {"yes", "no"}) {
        if (text.find(std::string("pppoe_enable=\"") + szValue + "\"") != std::string::npos) {
            return szValue;
        }
    }
    return "<absent>";
}

class PPPoE : public testing::Test
{
  protected:
    // Each test starts from a fresh appliance. The settings file holds a comment, the interface,
    // an old user and a DEMAND line that Set must leave as it is. Both scripts are faked.
    void SetUp() override
    {
        fixture::LayOut(fixture::Appliance{});
        fixture::WriteFile(kConf, "# PPPoE settings\nETH=eth0\nUSER=old\nDEMAND=no\n");
        fixture::FakeTool(kStart);
        fixture::FakeTool(kStop);
    }
};

} // namespace

TEST_F(PPPoE, UserWithHashRoundTrips)
{
    // A '#' in the user is escaped with a backslash in both files, while the password is stored as
    // given, blanks and '#' included. The secrets line is user, star and password, separated by
    // tabs.
    ASSERT_EQ(QORVServicePPPoESet(Conf("eth1", "isp#user", "pa ss#word")), 0);
    EXPECT_EQ(fixture::ReadFile(kConf), "# PPPoE settings\nETH=eth1\nUSER=isp\\#user\nDEMAND=no\n");
    EXPECT_EQ(fixture::ReadFile(kSecrets), "isp\\#user\t*\tpa ss#word\n");
    // The secrets file must end up private, and the temporary file used to write it must be gone.
    EXPECT_EQ(fixture::ModeOf(kSecrets), 0600u);
    EXPECT_FALSE(fixture::Exists(kSecrets + ".tmp"));

    PPPoEConf conf;
    // Fills the record with a non-zero byte first, so each string checked below must have been
    // written, terminator included, by Get itself.
    memset(&conf, 0x5A, sizeof(conf));
    ASSERT_EQ(QORVServicePPPoEGet(&conf), 0);
    EXPECT_STREQ(conf.szEth, "eth1");
    EXPECT_STREQ(conf.szUser, "isp\\#user") << "the record holds the stored, escaped name";
    EXPECT_STREQ(conf.szPassword, "pa ss#word");
}

TEST_F(PPPoE, GetFindsTheUsersLine)
{
    // Each case is a secrets file and the password Get must find for the stored user "isp\#user".
    // Comment lines and other users are skipped. Blanks around the star and double quotes around
    // the password are dropped. A line without a star doesn't count, but a star without blanks
    // does. An unescaped name still matches. No match or an empty file gives "". A 40-character
    // password comes back as its first 31 characters.
    const struct {
        const char *szSecrets;
        const char *szPassword;
    } cases[] = {
        {"isp\\#user\t*\tsecret\n", "secret"},
        {"# isp\\#user * commented\nother * x\n  isp\\#user  *  \"quoted\"  \n", "quoted"},
        {"isp\\#user secret-without-star\nisp\\#user*second\n", "second"},
        {"isp#user * unescaped in the file\n", "unescaped in the file"},
        {"someone * else\n", ""},
        {"isp\\#user * 0123456789012345678901234567890123456789\n", "0123456789012345678901234567890"},
        {"", ""},
    };
    fixture::WriteFile(kConf, "ETH=eth0\nUSER=isp\\#user\n");
    for (const auto &c : cases) {
        fixture::WriteFile(kSecrets, c.szSecrets, 0600);
        PPPoEConf conf;
        ASSERT_EQ(QORVServicePPPoEGet(&conf), 0) << c.szSecrets;
        EXPECT_STREQ(conf.szPassword, c.szPassword) << c.szSecrets;
    }

    // No user: no password is looked for.
    fixture::WriteFile(kConf, "ETH=eth0\nUSER=\n");
    // With an empty user, Get succeeds even though the secrets file is gone.
    unlink(kSecrets.c_str());
    PPPoEConf conf;
    EXPECT_EQ(QORVServicePPPoEGet(&conf), 0);
    EXPECT_STREQ(conf.szUser, "");
    // A user without the secrets file, or no interface, fails.
    fixture::WriteFile(kConf, "ETH=eth0\nUSER=someone\n");
    // A user that is set but has no secrets file gives -1 and a syslog line. A settings file
    // without ETH also fails, and so does a null record.
    EXPECT_EQ(QORVServicePPPoEGet(&conf), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to open /etc/ppp/pap-secrets"));
    fixture::WriteFile(kConf, "USER=someone\n");
    EXPECT_EQ(QORVServicePPPoEGet(&conf), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get PPPoE ETH setting.[0x2000"));
    EXPECT_EQ(QORVServicePPPoEGet(nullptr), -1);
}

TEST_F(PPPoE, NamesTheScriptsWouldRunAreRefused)
{
    std::string before = fixture::ReadFile(kConf);
    // Each record puts into the interface, user or password a character that a script reading
    // these files could act on, or that breaks the line format: semicolon, $(), backticks, blank,
    // backslash, quote, newline or tab.
    const PPPoEConf bad[] = {
        Conf("eth0", "user;reboot", "pw"),  Conf("eth0", "$(reboot)", "pw"),   Conf("eth0", "a`b`", "pw"),
        Conf("eth0", "two words", "pw"),    Conf("eth0", "back\\slash", "pw"), Conf("eth0", "q\"uote", "pw"),
        Conf("eth0", "line\nUSER=x", "pw"), Conf("eth0;x", "user", "pw"),      Conf("eth0", "user", "pw\nx * y"),
        Conf("eth\t0", "user", "pw"),
    };
    for (const PPPoEConf &conf : bad) {
        // Clears the code before each call, so a value left over from an earlier case can't
        // satisfy the check.
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVServicePPPoESet(conf), -1) << conf.szEth << " / " << conf.szUser;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
    // A name that fills the whole field has no end.
    PPPoEConf full = Conf("eth0", "", "pw");
    // Filling every byte of szUser leaves the field with no terminator, and Set must refuse it
    // with -1.
    memset(full.szUser, 'u', sizeof(full.szUser));
    EXPECT_EQ(QORVServicePPPoESet(full), -1);
    // No refused record may change the settings file, create the secrets file, or leave a
    // temporary file behind.
    EXPECT_EQ(fixture::ReadFile(kConf), before);
    EXPECT_FALSE(fixture::Exists(kSecrets));
    EXPECT_FALSE(fixture::Exists(kSecrets + ".tmp"));
}

TEST_F(PPPoE, SecretsTemporaryFileIsPrivateAndGoesOnFailure)
{
    // A temporary file left readable by everyone is not reused.
    fixture::WriteFile(kSecrets + ".tmp", "stale\n", 0644);
    // A world-readable .tmp file is already present. Set still succeeds, writes only the new line
    // and leaves mode 0600, so neither the stale content nor the stale mode carries over.
    ASSERT_EQ(QORVServicePPPoESet(Conf("eth0", "user", "pw")), 0);
    EXPECT_EQ(fixture::ReadFile(kSecrets), "user\t*\tpw\n");
    EXPECT_EQ(fixture::ModeOf(kSecrets), 0600u);

    // The rename cannot replace a folder: the temporary file is removed.
    unlink(kSecrets.c_str());
    // A directory at the secrets path makes the final rename fail. Set returns -1 and must still
    // remove its temporary file.
    fixture::MakeDirs(kSecrets);
    EXPECT_EQ(QORVServicePPPoESet(Conf("eth0", "user", "pw2")), -1);
    EXPECT_FALSE(fixture::Exists(kSecrets + ".tmp"));
    fixture::RemoveTree(kSecrets);
}

// A caller that gets -1 reads the error record to learn which file failed
// it and how.
TEST_F(PPPoE, FileFailuresSayWhy)
{
    // No secrets file for a user that is set.
    fixture::WriteFile(kConf, "ETH=eth0\nUSER=someone\n");
    unlink(kSecrets.c_str());
    PPPoEConf conf;
    // Each step clears the code first, so the value checked comes from this call alone.
    QLIBCErrSetCode(ERR_NONE);
    EXPECT_EQ(QORVServicePPPoEGet(&conf), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);

    // The temporary file cannot be made where a folder stands.
    fixture::MakeDirs(kSecrets + ".tmp");
    QLIBCErrSetCode(ERR_NONE);
    EXPECT_EQ(QORVServicePPPoESet(Conf("eth0", "user", "pw")), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
    fixture::RemoveTree(kSecrets + ".tmp");

    // The rename cannot replace a folder.
    fixture::MakeDirs(kSecrets);
    QLIBCErrSetCode(ERR_NONE);
    EXPECT_EQ(QORVServicePPPoESet(Conf("eth0", "user", "pw")), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_RENAME);
    fixture::RemoveTree(kSecrets);
}

TEST_F(PPPoE, EnableStartsTheLinkAndKeepsTheSwitchOffWhenItCannot)
{
    // Maps the start tool's exit status to the result. Status 0 gives 0 and stores "yes". Status
    // 19 gives QORV_PPPOE_NO_LINK. Status 1 gives -1. Both failing statuses store "no".
    const struct {
        int status; // of adsl-start
        int ret;
        const char *szSwitch;
    } cases[] = {{0, 0, "yes"}, {19, QORV_PPPOE_NO_LINK, "no"}, {1, -1, "no"}};
    for (const auto &c : cases) {
        // Each case expects exactly one start call, which holds only if faking the tool again
        // clears its record of calls.
        fixture::FakeTool(kStart, "", c.status);
        EXPECT_EQ(QORVServicePPPoEEnable(QORV_PPPOE_ON), c.ret) << c.status;
        EXPECT_EQ(Switch(), c.szSwitch) << c.status;
        EXPECT_EQ(fixture::ToolCalls(kStart).size(), 1u);
    }
    // Turning the link off returns 0 and stores "no" even though the stop tool exits with 1.
    fixture::FakeTool(kStop, "", 1);
    EXPECT_EQ(QORVServicePPPoEEnable(QORV_PPPOE_OFF), 0) << "whatever the stop tool says";
    EXPECT_EQ(Switch(), "no");
    EXPECT_EQ(fixture::ToolCalls(kStop).size(), 1u);

    QLIBCErrSetCode(0);
    // Any op other than ON and OFF is refused. The syslog line quotes the check and the value
    // given.
    EXPECT_EQ(QORVServicePPPoEEnable(2), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument ((op == 1 || op == 0))=[2]"));
}

TEST_F(PPPoE, StatusFollowsTheLinkAndRepairsTheSwitch)
{
    // The table reads as follows. StatusGet returns 1 only when the switch is on and the link
    // runs. A plain StatusGet leaves a stale "yes" alone, while Repair with the link gone stores
    // "no". A link left running while the switch is off gets one stop call even without repair. An
    // absent key stays absent.
    const struct {
        const char *szName;
        const char *szSwitch; // nullptr: absent
        bool link;
        int bRepair;
        int ret;
        const char *szSwitchAfter;
        size_t stops;
    } cases[] = {
        {"on with its link", "yes", true, 0, 1, "yes", 0},
        {"on, link gone", "yes", false, 0, 0, "yes", 0},
        {"on, link gone, repaired", "YES", false, 1, 0, "no", 0},
        {"off with a link left", "no", true, 0, 0, "no", 1},
        {"off", "no", false, 1, 0, "no", 0},
        {"never set", nullptr, true, 1, 0, "<absent>", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szName);
        // A fresh layout per case keeps the switch written by one case out of the next. The stop
        // tool is faked after the layout, so its call count starts at zero.
        fixture::Appliance a;
        if (c.szSwitch) {
            a.info["pppoe_enable"] = c.szSwitch;
        }
        fixture::LayOut(a);
        fixture::FakeTool(kStop);
        // The link process is held only for this iteration, so it exists during one case's call
        // alone.
        std::unique_ptr<fixture::RunningProgram> link;
        if (c.link) {
            link = std::make_unique<fixture::RunningProgram>(kLink);
        }
        int ret = c.bRepair ? QORVServicePPPoEStatusRepair() : QORVServicePPPoEStatusGet(0);
        EXPECT_EQ(ret, c.ret);
        EXPECT_EQ(Switch(), c.szSwitchAfter);
        EXPECT_EQ(fixture::ToolCalls(kStop).size(), c.stops);
    }
}
