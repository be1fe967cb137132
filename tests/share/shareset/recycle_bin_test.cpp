// The per-share recycle bin and the conversion of the old global switch.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "fixture_share.h"
#include "fixture_shareset.h"
#include "qlib_err.h"
#include "qorv_share.h"
#include "qorv_shareset.h"

namespace
{

uint32_t StatusOf(const std::string &name)
{
    PQORVSHARE p = nullptr;
    EXPECT_EQ(QORVShareGet(name.c_str(), &p), 0) << name;
    uint32_t status = p ? p->status : 0;
    QORVShareFree(p);
    return status;
}

void Unit(const std::string &flag, bool brokenShare = false)
{
    std::string conf = fixture::SmbGlobal() + fixture::ShareSection("public", "/volume1/public") +
                       fixture::ShareSection("photo", "/volume1/photo");
    if (brokenShare) {
        conf += fixture::ShareSection("gone", "/volume2/gone");
    }
    std::map<std::string, std::string> info;
    if (!flag.empty()) {
        info["cifs_recycle_bin_enabled"] = flag;
    }
    fixture::LayOutShareVolumes(conf, {{"/volume1"}}, info);
    fixture::MakeDirs("/volume1/public");
    fixture::MakeDirs("/volume1/photo");
}

TEST(ShareRecycleBinUpgrade, YesInCapitalsSwitchesEveryShare)
{
    Unit("YES");
    ASSERT_EQ(QORVShareRecycleBinUpgrade(), 0) << std::hex << QLIBCErrGet();
    EXPECT_TRUE(StatusOf("public") & QORV_SHARE_STATUS_RECYCLE);
    EXPECT_TRUE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "yes");
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), "<absent>");
    fixture::Testparm tp = fixture::RunTestparm("/usr/qorv/etc/smb.conf");
    EXPECT_EQ(tp.exitCode, 0);
}

TEST(ShareRecycleBinUpgrade, NoRemovesTheKeyOnly)
{
    Unit("no");
    std::string before = fixture::ReadFile("/usr/qorv/etc/smb.conf");
    ASSERT_EQ(QORVShareRecycleBinUpgrade(), 0);
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), "<absent>");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf"), before);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "<absent>");
}

TEST(ShareRecycleBinUpgrade, AFailingShareKeepsTheKey)
{
    Unit("yes", true); // "gone" lies on a volume that is not mounted
    EXPECT_EQ(QORVShareRecycleBinUpgrade(), -1);
    EXPECT_EQ(fixture::InfoKey("cifs_recycle_bin_enabled"), "yes");
}

TEST(ShareRecycleStatus, HomeTouchesNoShare)
{
    Unit("");
    std::string before = fixture::ReadFile("/usr/qorv/etc/smb.conf");
    ASSERT_EQ(QORVShareRecycleStatusSet("HOME", 1), 0);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "yes");
    ASSERT_EQ(QORVShareRecycleStatusSet("home", 0), 0);
    EXPECT_EQ(fixture::InfoKey("enable_homeshare_recyclebin"), "no");
    EXPECT_EQ(fixture::ReadFile("/usr/qorv/etc/smb.conf"), before);
    EXPECT_EQ(QORVShareRecycleStatusSet(nullptr, 1), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(ShareRecycleStatus, OnOffAndAdminOnly)
{
    Unit("");
    ASSERT_EQ(QORVShareRecycleStatusSet("photo", 1), 0);
    EXPECT_TRUE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE);
    ASSERT_EQ(QORVShareRecycleStatusSet("photo", 2), 0);
    EXPECT_FALSE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE);
    ASSERT_EQ(QORVShareRecycleAdminOnlySet("photo", 1), 0);
    EXPECT_TRUE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE_ADMIN);
    ASSERT_EQ(QORVShareRecycleAdminOnlySet("photo", 0), 0);
    EXPECT_FALSE(StatusOf("photo") & QORV_SHARE_STATUS_RECYCLE_ADMIN);
    EXPECT_EQ(QORVShareRecycleAdminOnlySet("home", 1), 0);
    EXPECT_EQ(QORVShareRecycleStatusSet("nosuch", 1), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x1400);
}

} // namespace
