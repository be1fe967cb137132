// The FTP server's settings as the system settings file gives them, the
// SFTP settings derived from them, the idle time-out and the FIPS switch.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_ftp.h"

namespace
{

// Starts from a default appliance and sets only the given keys, so every key not listed is absent
// from the settings file.
void LayOutInfo(const fixture::KeyValues &info)
{
    fixture::Appliance a;
    a.info = info;
    fixture::LayOut(a);
}

// Read from the table: runftpd must be yes, in any case, or the mode is off. When ftpenablessl is
// present, only its exact word picks the mode, and ftponlyssl is ignored ("onlysecure" with
// ftponlyssl "no" still gives TLS only). An empty ftpenablessl counts as present and gives off.
// When ftpenablessl is absent, ftponlyssl "yes" gives TLS only, and "no" or absent gives both.
TEST(FtpConfig, TlsModeFollowsTheSwitchAndTheTwoKeys)
{
    const struct {
        const char *enableSsl; // null: absent
        const char *runFtpd;
        const char *onlySsl;
        int32_t expected;
    } cases[] = {
        {"both", "yes", nullptr, QORV_FTP_TLS_BOTH},
        {"both", "no", nullptr, QORV_FTP_OFF},
        {"both", nullptr, nullptr, QORV_FTP_OFF},
        {"nosecure", "YES", nullptr, QORV_FTP_PLAIN_ONLY},
        {"onlysecure", "yes", "no", QORV_FTP_TLS_ONLY},
        {"Both", "yes", nullptr, QORV_FTP_OFF}, // the modes are exact words
        {"", "yes", "yes", QORV_FTP_OFF},
        {nullptr, "yes", "yes", QORV_FTP_TLS_ONLY},
        {nullptr, "yes", "no", QORV_FTP_TLS_BOTH},
        {nullptr, "yes", nullptr, QORV_FTP_TLS_BOTH},
        {nullptr, "no", "yes", QORV_FTP_OFF},
    };
    // Each case lays out a fresh appliance, so keys from the case before cannot carry over.
    for (const auto &c : cases) {
        fixture::KeyValues info;
        if (c.enableSsl) {
            info["ftpenablessl"] = c.enableSsl;
        }
        if (c.runFtpd) {
            info["runftpd"] = c.runFtpd;
        }
        if (c.onlySsl) {
            info["ftponlyssl"] = c.onlySsl;
        }
        LayOutInfo(info);
        QORVFTPCONF ftp;
        ASSERT_EQ(QORVFTPConfigGet(&ftp), 0);
        // The message names the three keys of the failing case, "(absent)" included.
        EXPECT_EQ(ftp.nSecureMode, c.expected) << "ftpenablessl=" << (c.enableSsl ? c.enableSsl : "(absent)")
                                               << " runftpd=" << (c.runFtpd ? c.runFtpd : "(absent)")
                                               << " ftponlyssl=" << (c.onlySsl ? c.onlySsl : "(absent)");
    }
}

// Switch keys read yes in any case ("Yes" and "YES" give 1). runftpd is not set here, so the
// secure mode stays off even though every other field is read.
TEST(FtpConfig, ReadsEveryField)
{
    LayOutInfo({{"ftpport", "2121"},
                {"ftp_trans_ext_ip", "yes"},
                {"ftpflowcontrol", "Yes"},
                {"ftpmaxuploadrate", "500"},
                {"ftpmaxdownloadrate", "1000"},
                {"ftpanonymouslogin", "yes"},
                {"ftpanonymouschroot", "no"},
                {"ftpanonymousroot", "/volume1/public"},
                {"ftplowport", "55536"},
                {"ftphighport", "55663"},
                {"ftpsupportutf8", "yes"},
                {"ftpmaxconnperip", "8"},
                {"ftpxferlog", "yes"},
                {"ftp_enable_fxp", "YES"},
                {"ftpUserChroot", "yes"}});
    QORVFTPCONF ftp;
    ASSERT_EQ(QORVFTPConfigGet(&ftp), 0);
    EXPECT_STREQ(ftp.szPort, "2121");
    EXPECT_STREQ(ftp.szAnonymousRoot, "/volume1/public");
    EXPECT_EQ(ftp.blExtIP, 1);
    EXPECT_EQ(ftp.blFlowControl, 1);
    EXPECT_EQ(ftp.nMaxUploadRate, 500);
    EXPECT_EQ(ftp.nMaxDownloadRate, 1000);
    EXPECT_EQ(ftp.blAnonymousLogin, 1);
    EXPECT_EQ(ftp.blAnonymousChroot, 0);
    EXPECT_EQ(ftp.nLowPort, 55536);
    EXPECT_EQ(ftp.nHighPort, 55663);
    EXPECT_EQ(ftp.nSecureMode, QORV_FTP_OFF);
    EXPECT_EQ(ftp.blUTF8, 1);
    EXPECT_EQ(ftp.nMaxConnPerIP, 8);
    EXPECT_EQ(ftp.blXferLog, 1);
    EXPECT_EQ(ftp.blFXP, 1);
    EXPECT_EQ(ftp.blUserChroot, 1);
}

TEST(FtpConfig, DefaultsAndUnreadableKeys)
{
    // With no keys set, the port falls back to "21", the anonymous root to an empty string and the
    // upload rate to 0.
    LayOutInfo({});
    QORVFTPCONF ftp;
    ASSERT_EQ(QORVFTPConfigGet(&ftp), 0);
    EXPECT_STREQ(ftp.szPort, "21");
    EXPECT_STREQ(ftp.szAnonymousRoot, "");
    EXPECT_EQ(ftp.nMaxUploadRate, 0);

    // A port too long for its 8 bytes cannot be read: the whole call fails.
    LayOutInfo({{"ftpport", "123456789"}});
    EXPECT_EQ(QORVFTPConfigGet(&ftp), -1);
    // The switch keys read leniently: a value too long counts as missing.
    LayOutInfo({{"runftpd", std::string(300, 'y')}});
    ASSERT_EQ(QORVFTPConfigGet(&ftp), 0);
    EXPECT_EQ(ftp.nSecureMode, QORV_FTP_OFF);
    // Without the settings file nothing can be read.
    LayOutInfo({});
    // Without the file, the FIPS query returns -1, which the FIPS switch test below keeps apart
    // from 0 for "off".
    ASSERT_EQ(unlink("/etc/qorvinfo.conf"), 0);
    EXPECT_EQ(QORVFTPConfigGet(&ftp), -1);
    EXPECT_EQ(QORVFTPFipsIsEnabled(), -1);
}

// The accepted range is 1 to 7200. 0, 7201, 9000 and -5 all fall back to 300 and log the value
// they were given. An absent key also gives 300 but logs nothing.
TEST(FtpConfig, IdleTimeOut)
{
    const struct {
        const char *value; // null: absent
        int expected;
        bool logged;
    } cases[] = {
        {nullptr, 300, false}, {"7200", 7200, false}, {"1", 1, false},     {"600", 600, false},
        {"0", 300, true},      {"9000", 300, true},   {"7201", 300, true}, {"-5", 300, true},
    };
    for (const auto &c : cases) {
        LayOutInfo(c.value ? fixture::KeyValues{{"ftptimeout", c.value}} : fixture::KeyValues{});
        EXPECT_EQ(QORVFTPTimeoutGet(), c.expected) << (c.value ? c.value : "(absent)");
        // For the absent case the line is built with an empty value, and it must not appear in the
        // log.
        std::string line = std::string("FTP timeout setting ") + (c.value ? c.value : "") + " is out of range";
        EXPECT_EQ(fixture::SyslogHas(line), c.logged) << line;
    }
}

// The FIPS switch reads yes in any case. "no" and an absent key both give 0.
TEST(FtpConfig, FipsSwitch)
{
    LayOutInfo({{"ftp_enable_fips", "YES"}});
    EXPECT_EQ(QORVFTPFipsIsEnabled(), 1);
    LayOutInfo({{"ftp_enable_fips", "no"}});
    EXPECT_EQ(QORVFTPFipsIsEnabled(), 0);
    LayOutInfo({});
    EXPECT_EQ(QORVFTPFipsIsEnabled(), 0);
}

// An sftpPort that is absent, empty or "0" falls back to 22. The chroot, anonymous and
// transfer-log fields come from the FTP keys, and runsftp "Yes" sets blRun. The chroot list was
// not asked for, so it stays null.
TEST(SftpConfig, PortSwitchAndBorrowedFtpSettings)
{
    const struct {
        const char *port; // null: absent
        int32_t expected;
    } ports[] = {{nullptr, 22}, {"", 22}, {"0", 22}, {"2222", 2222}};
    for (const auto &p : ports) {
        fixture::KeyValues info = {{"runsftp", "Yes"},           {"ftpUserChroot", "yes"},
                                   {"ftpanonymouslogin", "yes"}, {"ftpanonymouschroot", "yes"},
                                   {"ftpxferlog", "yes"},        {"ftpanonymousroot", "/volume1/anon"}};
        if (p.port) {
            info["sftpPort"] = p.port;
        }
        LayOutInfo(info);
        QORVSFTPCONF sftp = {};
        ASSERT_EQ(QORVSFTPConfigGet(QORV_SFTP_CONF_SETTINGS, &sftp), 0);
        EXPECT_EQ(sftp.nPort, p.expected) << (p.port ? p.port : "(absent)");
        EXPECT_EQ(sftp.blRun, 1);
        EXPECT_EQ(sftp.blUserChroot, 1);
        EXPECT_EQ(sftp.blAnonymousLogin, 1);
        EXPECT_EQ(sftp.blAnonymousChroot, 1);
        EXPECT_EQ(sftp.blXferLog, 1);
        ASSERT_NE(sftp.szAnonymousRoot, nullptr);
        EXPECT_STREQ(sftp.szAnonymousRoot, "/volume1/anon");
        EXPECT_EQ(sftp.pslChrootUser, nullptr);
        // After the free, szAnonymousRoot is reset to null, as the next check expects.
        QORVSFTPConfigFree(&sftp);
        EXPECT_EQ(sftp.szAnonymousRoot, nullptr);
    }
}

TEST(SftpConfig, ChrootListAndFailures)
{
    // An empty anonymous root comes back as null, not as an empty string. The chroot list comes
    // back sorted: "alice" is first although the file lists bob first.
    LayOutInfo({{"ftpanonymousroot", ""}});
    fixture::WriteFile("/usr/qorv/etc/ftpchroot.conf", "bob\nalice\n");
    QORVSFTPCONF sftp = {};
    ASSERT_EQ(QORVSFTPConfigGet(QORV_SFTP_CONF_SETTINGS | QORV_SFTP_CONF_CHROOT, &sftp), 0);
    EXPECT_EQ(sftp.szAnonymousRoot, nullptr);
    ASSERT_NE(sftp.pslChrootUser, nullptr);
    ASSERT_EQ(sftp.pslChrootUser->nItem, 2u);
    EXPECT_STREQ(QLIBCSzListGet(sftp.pslChrootUser, 0), "alice");
    QORVSFTPConfigFree(&sftp);
    // A null pointer is accepted by the free call.
    QORVSFTPConfigFree(nullptr);

    // An unreadable chroot list leaves the member null and still succeeds.
    ASSERT_EQ(unlink("/usr/qorv/etc/ftpchroot.conf"), 0);
    // A folder at the list's path makes it unreadable. With only the chroot flag set, the call
    // still returns 0.
    ASSERT_EQ(mkdir("/usr/qorv/etc/ftpchroot.conf", 0755), 0);
    ASSERT_EQ(QORVSFTPConfigGet(QORV_SFTP_CONF_CHROOT, &sftp), 0);
    EXPECT_EQ(sftp.pslChrootUser, nullptr);

    // A 20-digit sftpPort cannot be read, so the call fails and logs the key. A null output
    // pointer also gives -1.
    LayOutInfo({{"sftpPort", std::string(20, '2')}});
    EXPECT_EQ(QORVSFTPConfigGet(QORV_SFTP_CONF_SETTINGS, &sftp), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get sftpPort of qorvinfo.conf."));
    EXPECT_EQ(QORVSFTPConfigGet(QORV_SFTP_CONF_SETTINGS, nullptr), -1);
}

} // namespace
