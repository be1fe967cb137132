// The share area's stored secrets, and its names in "/tmp" and in shares
// against what a local user plants there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fixture.h"
#include "fixture_plant.h"
#include "qlib_err.h"
#include "qorv_bkpconf.h"
#include "qorv_iscsi.h"
#include "qorv_netbkp.h"

namespace
{

// "" when the file has exactly that mode and owner, else what it has.
std::string ModeChange(const std::string &path, mode_t mode, uid_t uid = 0, gid_t gid = 0)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        return path + " is missing";
    }
    if ((st.st_mode & 07777) == mode && st.st_uid == uid && st.st_gid == gid) {
        return "";
    }
    char text[160];
    snprintf(text, sizeof(text), "%s has mode %04o and owner %u:%u, not %04o and %u:%u", path.c_str(),
             st.st_mode & 07777, static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid), mode,
             static_cast<unsigned>(uid), static_cast<unsigned>(gid));
    return text;
}

// A file an older release left readable by everyone.
void OldOpenFile(const std::string &path, const std::string &text)
{
    fixture::WriteFile(path, text, 0644);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

// --- stored secrets ---

// One set of each kind that holds a secret, written through its own writer.
struct SecretSetKind {
    const char *szFile;
    const char *szSecretKey;
    int (*write)(const char *szOld, const char *szName, const char *szSecret);
};

int WriteNetSet(const char *szOld, const char *szName, const char *szSecret)
{
    QORVNETBKPCONF rec = {};
    rec.szSetName = const_cast<char *>(szName);
    rec.szServerPass2 = const_cast<char *>(szSecret);
    rec.iDataVersion = 1;
    return QORVNetBkpConfSetOne(szOld, &rec);
}

int WriteS3Set(const char *szOld, const char *szName, const char *szSecret)
{
    QORVNETBKPS3CONF rec = {};
    rec.szSetName = const_cast<char *>(szName);
    rec.szSecretKey = const_cast<char *>(szSecret);
    return QORVNetBkpS3ConfSetOne(szOld, &rec);
}

TEST(ShareSecretFiles, BackupSetsWithSecretsArePrivateAfterEveryWrite)
{
    const SecretSetKind kinds[] = {
        {QORV_NETBKP_CONF, "server_pass2", WriteNetSet},
        {QORV_NETBKPS3_CONF, "secretkey", WriteS3Set},
    };
    for (const SecretSetKind &kind : kinds) {
        SCOPED_TRACE(kind.szFile);
        const std::string old = std::string("[old]\n\t") + kind.szSecretKey + "=\"b2xk\"\n";
        OldOpenFile(kind.szFile, old);
        ASSERT_EQ(kind.write(nullptr, "added", "c2VjcmV0"), 0);
        EXPECT_EQ(ModeChange(kind.szFile, 0600), "") << "after a set was added";

        OldOpenFile(kind.szFile, old);
        ASSERT_EQ(kind.write("old", "old", "bmV3"), 0);
        EXPECT_EQ(ModeChange(kind.szFile, 0600), "") << "after a set was replaced";
        EXPECT_NE(fixture::ReadFile(kind.szFile).find("bmV3"), std::string::npos);
    }
    // The local sets hold no secret: their file keeps the mode it has.
    OldOpenFile(QORV_LOCALBKP_CONF, "[old]\n\tdest_share=\"usb\"\n");
    QORVLOCALBKPCONF local = {};
    local.szSetName = const_cast<char *>("added");
    ASSERT_EQ(QORVLocalBkpConfSetOne(nullptr, &local), 0);
    EXPECT_EQ(ModeChange(QORV_LOCALBKP_CONF, 0644), "");
}

TEST(ShareSecretFiles, RsyncSecretsKeepTheirModeAndGroupOnEveryWrite)
{
    const std::string conf = "uid = root\nauth users = bob\nsecrets file = /etc/rsyncd.secrets\n";
    const struct {
        const char *what;
        int (*change)();
    } changes[] = {
        {"add", [] { return QORVNetBackupSetServerPasswd(nullptr, "jim", "h|c2VjcmV0", 1); }},
        {"rename", [] { return QORVNetBackupSetServerPasswd("bob", "ann", "h|c2VjcmV0", 2); }},
        {"remove", [] { return QORVNetBackupSetServerPasswd("bob", nullptr, nullptr, 3); }},
        {"line removal", [] { return NetBackupDelSecret("bob"); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        fixture::WriteFile(QORV_NETBKP_CONF_FILE, conf);
        OldOpenFile(QORV_NETBKP_SECRETS_FILE, "bob:b0b\n");
        ASSERT_EQ(c.change(), 0);
        EXPECT_EQ(ModeChange(QORV_NETBKP_SECRETS_FILE, 0640, 0, 25), "");
    }
}

TEST(ShareSecretFiles, TheiSCSITargetFileIsPrivateAfterEveryWrite)
{
    std::filesystem::create_directories(ISCSI_CONF_DIR);
    const std::string old = "[iSCSI_T1]\n\ttid=1\n\tname=one\n\tpassword=old-chap-secret\n";
    ISCSI_TARGET target = {};
    target.tid = 2;
    target.iAuthType = 1;
    strcpy(target.szName, "two");
    strcpy(target.szIQN, "iqn.2000-01.com.qorv:two");
    strcpy(target.szUser, "u");
    strcpy(target.szPassword, "chap-secret-2");

    OldOpenFile(ISCSI_TARGET_CONF, old);
    ASSERT_EQ(QORViSCSIConfTargetAdd(&target), 0);
    EXPECT_EQ(ModeChange(ISCSI_TARGET_CONF, 0600), "") << "after a target was added";
    ASSERT_EQ(chmod(ISCSI_TARGET_CONF, 0644), 0);
    strcpy(target.szPassword, "chap-secret-3");
    ASSERT_EQ(QORViSCSIConfTargetAdd(&target), 0);
    EXPECT_EQ(ModeChange(ISCSI_TARGET_CONF, 0600), "") << "after a target was replaced";
    ASSERT_EQ(chmod(ISCSI_TARGET_CONF, 0644), 0);
    ASSERT_EQ(QORViSCSIConfTargetRemove(&target), 0);
    EXPECT_EQ(ModeChange(ISCSI_TARGET_CONF, 0600), "") << "after a target was removed";
}

} // namespace
