// The web file manager's cached domain share lists: every entry of its
// folder naming one goes, nothing else does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_domainlist.h"

namespace
{

TEST(WebfmDomainCache, RemovesTheDomainShareListsOnly)
{
    fixture::LayOut(fixture::Appliance());
    const std::string longName = "user-" + std::string(100, 'x') + ".webfm.domain.validshare";
    for (const std::string &name : {std::string("bob.webfm.domain.validshare"), std::string("webfm.domain.validshare"),
                                    longName, std::string("bob.webfm.local.validshare"), std::string("settings")}) {
        fixture::WriteFile("/tmp/webfm/" + name, "x");
    }
    // The name a cut path of the long entry would have had stays.
    const std::string cut = ("/tmp/webfm/" + longName).substr(0, 63);
    fixture::WriteFile(cut, "keep");
    fixture::MakeDirs("/tmp/webfm/old.webfm.domain.validshare");

    EXPECT_EQ(QORVWinWebfmDomainCacheClean(), 0);
    EXPECT_FALSE(fixture::Exists("/tmp/webfm/bob.webfm.domain.validshare"));
    EXPECT_FALSE(fixture::Exists("/tmp/webfm/webfm.domain.validshare"));
    EXPECT_FALSE(fixture::Exists("/tmp/webfm/" + longName));
    EXPECT_FALSE(fixture::Exists("/tmp/webfm/old.webfm.domain.validshare"));
    EXPECT_TRUE(fixture::Exists("/tmp/webfm/bob.webfm.local.validshare"));
    EXPECT_TRUE(fixture::Exists("/tmp/webfm/settings"));
    EXPECT_TRUE(fixture::Exists(cut));
}

TEST(WebfmDomainCache, AMissingFolderFails)
{
    fixture::LayOut(fixture::Appliance());
    fixture::RemoveTree("/tmp/webfm");
    EXPECT_EQ(QORVWinWebfmDomainCacheClean(), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0900);
}

} // namespace
