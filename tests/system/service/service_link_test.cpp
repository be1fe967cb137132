// Service links in "/var/services": setting and removing them, the folder
// itself, and keeping them in step with shares created or renamed on two
// volumes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_service.h"
#include "service_links.h"

namespace
{

// Two volumes with service shares, and no links yet.
void TwoVolumes()
{
    fixture::RemoveTree("/var/services");
    fixture::WriteKeyValues("/etc.defaults/qorvinfo.conf",
                            {{"supportphoto", "yes"}, {"supportmediaservice", "yes"}, {"supportweb", "yes"}});
    for (const char *szDir : {"/volume1/photo", "/volume2/photo", "/volume2/music", "/volume1/web"}) {
        fixture::MakeDirs(szDir);
    }
}

TEST(ServiceLink, SetReplacesAndRemoveDeletes)
{
    TwoVolumes();
    ASSERT_EQ(QORVServiceLinkSet(QORV_SERVICE_PHOTO, "/volume1/photo"), 0);
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume1/photo");
    struct stat st;
    ASSERT_EQ(lstat("/var/services", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "only root may change where services find their data";

    ASSERT_EQ(QORVServiceLinkSet(QORV_SERVICE_PHOTO, "/volume2/photo"), 0);
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume2/photo");
    QORVSERVICE service;
    EXPECT_EQ(QORVServiceSettingGet(QORV_SERVICE_PHOTO, &service), 1);
    EXPECT_STREQ(service.szVolume, "/volume2");

    ASSERT_EQ(QORVServiceLinkSet(QORV_SERVICE_SPOOL, "/volume1/@spool"), 0);
    EXPECT_EQ(LinkOf("/var/services/printer"), "/volume1/@spool") << "a link to a folder not made yet";

    ASSERT_EQ(QORVServiceLinkRemove(QORV_SERVICE_PHOTO), 0);
    EXPECT_FALSE(fixture::Exists("/var/services/photo"));
    EXPECT_EQ(LinkOf("/var/services/photo"), "(none)");
    EXPECT_EQ(QORVServiceLinkRemove(QORV_SERVICE_PHOTO), 0) << "no link is no failure";
    EXPECT_EQ(LinkOf("/var/services/printer"), "/volume1/@spool") << "other links stay";

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceLinkSet(QORV_SERVICE_PHOTO, ""), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QORVServiceLinkSet(12, "/volume1/photo"), -1);
    EXPECT_EQ(QORVServiceLinkRemove(0), -1);
    EXPECT_TRUE(fixture::SyslogHas("Failed to get service info : id = 0"));
}

TEST(ServiceLink, WhatStandsInPlaceOfTheFolderIsReplaced)
{
    TwoVolumes();
    // A link planted in place of the folder would send every service's link
    // elsewhere; a file would stop them all.
    fixture::MakeDirs("/tmp/elsewhere");
    fixture::RemoveTree("/var/services");
    ASSERT_EQ(symlink("/tmp/elsewhere", "/var/services"), 0);
    ASSERT_EQ(QORVServiceLinkSet(QORV_SERVICE_WEB, "/volume1/web"), 0);
    EXPECT_EQ(LinkOf("/var/services/web"), "/volume1/web");
    EXPECT_FALSE(fixture::Exists("/tmp/elsewhere/web"));

    fixture::RemoveTree("/var/services");
    fixture::WriteFile("/var/services", "not a folder\n");
    ASSERT_EQ(QORVServiceLinkSet(QORV_SERVICE_WEB, "/volume1/web"), 0);
    EXPECT_EQ(LinkOf("/var/services/web"), "/volume1/web");

    // A real folder at the link's name is not removed.
    fixture::MakeDirs("/var/services/music/data");
    EXPECT_EQ(QORVServiceLinkSet(QORV_SERVICE_MUSIC, "/volume2/music"), -1);
    EXPECT_TRUE(fixture::Exists("/var/services/music/data"));
    EXPECT_TRUE(fixture::SyslogHas("Failed to create link of /var/services/music for share=/volume2/music"));
    EXPECT_EQ(QORVServiceLinkRemove(QORV_SERVICE_MUSIC), -1);
    EXPECT_TRUE(fixture::Exists("/var/services/music/data"));
}

// A caller that gets -1 reads the error record to learn that the link
// could not take the place of what stands at its name.
TEST(ServiceLink, LinkThatCannotReplaceAFolderSaysRename)
{
    TwoVolumes();
    fixture::MakeDirs("/var/services/music/data");
    QLIBCErrSetCode(ERR_NONE);
    EXPECT_EQ(QORVServiceLinkSet(QORV_SERVICE_MUSIC, "/volume2/music"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_RENAME);
}

TEST(ServiceLink, ShareUpdateMovesTheLinksOfServiceShares)
{
    TwoVolumes();
    ASSERT_EQ(QORVServiceLinkSet(QORV_SERVICE_PHOTO, "/volume1/photo"), 0);

    // The service share moved to the second volume under the same name.
    EXPECT_EQ(QORVServiceShareUpdate("photo", "Photo", "/volume2/photo"), 0);
    EXPECT_EQ(LinkOf("/var/services/photo"), "/volume2/photo");

    // Renamed from one service's name to another's: the first link goes.
    EXPECT_EQ(QORVServiceShareUpdate("photo", "music", "/volume2/music"), 0);
    EXPECT_EQ(LinkOf("/var/services/photo"), "(none)");
    EXPECT_EQ(LinkOf("/var/services/music"), "/volume2/music");

    // Shares that are no service's leave the links alone.
    EXPECT_EQ(QORVServiceShareUpdate("public", "archive", "/volume1/archive"), 0);
    EXPECT_EQ(LinkOf("/var/services/music"), "/volume2/music");
    EXPECT_EQ(QORVServiceShareUpdate("music", "tunes", "/volume2/tunes"), 0);
    EXPECT_EQ(LinkOf("/var/services/music"), "(none)");

    // A link that cannot be set is only logged.
    fixture::MakeDirs("/var/services/web/data");
    EXPECT_EQ(QORVServiceShareUpdate("www", "web", "/volume1/web"), 0);
    EXPECT_TRUE(
        fixture::SyslogHas("(QORVServiceShareUpdate) Failed to execute QORVServiceLinkSet , SERV_SHARE_ID : 1"));

    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceShareUpdate(nullptr, "web", "/volume1/web"), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

} // namespace
