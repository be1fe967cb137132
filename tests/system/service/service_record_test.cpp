// The service record where it is computed: support from the model's keys,
// the share name of each kind of data folder, and where the link points
// (its target, the target's volume, whether the folder is there); the
// service id of a share name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_service.h"

namespace
{

// The model's defaults file. Each case rewrites it before asking which services are supported.
const std::string kDefaults = "/etc.defaults/qorvinfo.conf";

// Replaces whatever stands at the link path with a symlink to the target, whether or not the
// target exists. This lets a case set a link without going through the service library.
void PlantLink(const std::string &target, const std::string &link)
{
    fixture::MakeDirs("/var/services");
    // The unlink result is ignored. Usually no link exists yet, but a leftover from an earlier
    // case must go, or symlink fails.
    unlink(link.c_str());
    // An ASSERT inside a void helper ends only this helper, not the calling test. The link path is
    // streamed so that a failure shows which link it was.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

TEST(ServiceRecord, SupportFollowsAnyOfTheModelsKeys)
{
    fixture::RemoveTree("/var/services");
    // support_audio counts even when written "YES" in capitals, and supportmediaservice is
    // explicitly "no", so music is supported through the second key alone.
    fixture::WriteKeyValues(kDefaults, {{"supportmediaservice", "no"}, {"support_audio", "YES"}});
    QORVSERVICE service;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_MUSIC, &service), 0);
    EXPECT_EQ(service.iSupported, 1) << "music through support_audio";
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_VIDEO, &service), 0);
    EXPECT_EQ(service.iSupported, 0) << "video only through supportmediaservice";
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_WEB, &service), 0);
    EXPECT_EQ(service.iSupported, 0) << "web without supportweb";
    // Spool, homes and pgsql report supported although none of their keys is written.
    for (int id : {QORV_SERVICE_SPOOL, QORV_SERVICE_HOMES, QORV_SERVICE_PGSQL}) {
        ASSERT_EQ(QORVServiceSettingGet(id, &service), 0);
        EXPECT_EQ(service.iSupported, 1) << service.szName << " is always supported";
    }

    // The share-name lookup ignores case ("Music", "PHOTO") but gives 0 for a service the model
    // does not support, even when the name matches.
    EXPECT_EQ(QORVServiceIdGet("Music"), QORV_SERVICE_MUSIC);
    EXPECT_EQ(QORVServiceIdGet("video"), 0) << "not supported on this model";
    // Photo is enabled only in this rewritten file, so its id coming back shows the lookup sees
    // the new keys.
    fixture::WriteKeyValues(kDefaults, {{"supportphoto", "yes"}, {"support_download", "yes"}, {"supportmysql", "yes"}});
    EXPECT_EQ(QORVServiceIdGet("PHOTO"), QORV_SERVICE_PHOTO);
    EXPECT_EQ(QORVServiceIdGet("homes"), QORV_SERVICE_HOMES);
    EXPECT_EQ(QORVServiceIdGet("download"), 0) << "its data is no shared folder";
    // mysql, like download, gives 0 although supported. "printer" is only the spool link's name,
    // and "photos" shows the match is on the whole name, not a prefix.
    EXPECT_EQ(QORVServiceIdGet("mysql"), 0);
    EXPECT_EQ(QORVServiceIdGet("printer"), 0);
    EXPECT_EQ(QORVServiceIdGet("photos"), 0);
    // Clearing the code first shows that the empty name itself sets ERR_BAD_PARAMETER.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceIdGet(""), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(ServiceRecord, ShareNamesAndLinkPathsOfEachKind)
{
    // No links exist, so only the fields that come from the service table are checked.
    fixture::RemoveTree("/var/services");
    QORVSERVICE service;
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_SPOOL, &service), 0);
    EXPECT_STREQ(service.szName, "spool");
    EXPECT_STREQ(service.szLinkPath, "/var/services/printer");
    EXPECT_STREQ(service.szShareName, "@spool");
    EXPECT_STREQ(service.szEnableKey, "");

    // 16 bytes is exactly "@database/mysql" (15 characters) plus its terminator, the longest share
    // path among the cases.
    char szPath[16];
    struct Case {
        int id;
        const char *share;
    } cases[] = {
        {QORV_SERVICE_DOWNLOAD, "@download"}, {QORV_SERVICE_MYSQL, "@database/mysql"}, {QORV_SERVICE_WEB, "web"}};
    for (const Case &c : cases) {
        ASSERT_EQ(QORVServiceSettingGet(c.id, &service), 0);
        EXPECT_STREQ(service.szShareName, c.share);
        // For these kinds the share path is the share name itself, with no volume in front.
        ASSERT_EQ(QORVServiceSharePathGet(&service, szPath, sizeof(szPath)), 0);
        EXPECT_STREQ(szPath, c.share);
    }

    // A buffer too small gets nothing cut; the length needed comes back.
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_MYSQL, &service), 0);
    // With 15 bytes the 15-character path leaves no room for the terminator. szPath still held
    // "web" from the loop, so the empty result below shows the call clears the buffer instead of
    // writing part of the path.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceSharePathGet(&service, szPath, 15), 15);
    EXPECT_EQ(QLIBCErrGet(), ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(szPath, "");
    // Share type 3 is not one the path call handles, so it fails and logs the type.
    service.iShareType = 3;
    EXPECT_EQ(QORVServiceSharePathGet(&service, szPath, sizeof(szPath)), -1);
    EXPECT_TRUE(fixture::SyslogHas("Unknown share type [3]"));

    // Ids 0, 12 and -1 are each rejected with ERR_BAD_PARAMETER.
    for (int id : {0, 12, -1}) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVServiceSettingGet(id, &service), -1) << id;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER) << id;
    }
}

TEST(ServiceRecord, WhereTheLinkPoints)
{
    // Three links are planted: one to a folder inside @database, one on a USB share, and one to a
    // folder never created.
    fixture::RemoveTree("/var/services");
    fixture::MakeDirs("/volume2/@database/mysql");
    fixture::MakeDirs("/volumeUSB1/usbshare/@download");
    PlantLink("/volume2/@database/mysql", "/var/services/mysql");
    PlantLink("/volumeUSB1/usbshare/@download", "/var/services/download");
    PlantLink("/volume3/web", "/var/services/web");

    QORVSERVICE service;
    // A result of 1 means the link leads to an existing folder; the dangling link below gives 0.
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_MYSQL, &service), 1);
    EXPECT_EQ(service.iLinked, 1);
    EXPECT_STREQ(service.szLinkTarget, "/volume2/@database/mysql");
    EXPECT_STREQ(service.szVolume, "/volume2") << "a folder inside @database belongs to its volume";
    EXPECT_EQ(service.iExternalVolume, 0);

    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_DOWNLOAD, &service), 1);
    // A USB target's volume is the two-level "/volumeUSB1/usbshare", not just its first component,
    // and it is flagged external.
    EXPECT_STREQ(service.szVolume, "/volumeUSB1/usbshare");
    EXPECT_EQ(service.iExternalVolume, 1);

    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_WEB, &service), 0) << "a link to a missing folder";
    EXPECT_EQ(service.iLinked, 0);
    // A dangling link still fills in the target and its volume from the link text alone.
    EXPECT_STREQ(service.szLinkTarget, "/volume3/web");
    EXPECT_STREQ(service.szVolume, "/volume3");

    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_PHOTO, &service), 0) << "no link";
    EXPECT_STREQ(service.szLinkTarget, "");
    EXPECT_STREQ(service.szVolume, "");

    // Something that is no link fails, with the record filled from the table.
    fixture::WriteFile("/var/services/photo", "");
    QLIBCErrSetCode(0);
    // The call fails, yet the fields from the table are filled in anyway.
    ASSERT_EQ(QORVServiceSettingGet(QORV_SERVICE_PHOTO, &service), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL);
    EXPECT_STREQ(service.szName, "photo");
    EXPECT_STREQ(service.szShareName, "photo");

    // A target that does not fit the buffer is no target.
    char szTarget[12], szVolume[52];
    // szTarget holds 12 bytes but "/volume2/@database/mysql" needs 25, so the call fails with
    // ERR_BUFFER_SIZE rather than cutting the target.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVServiceVolumeGetByLink("/var/services/mysql", szTarget, sizeof(szTarget), szVolume, sizeof(szVolume)),
              -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QORVServiceVolumeGetByLink("", szTarget, sizeof(szTarget), szVolume, sizeof(szVolume)), -1);
}

TEST(ServiceRecord, AnEmptyFolderHoldsNothingButDotAndDotDot)
{
    fixture::MakeDirs("/volume1/@download");
    EXPECT_EQ(QORVServiceShareDirIsEmpty("/volume1/@download"), 1);
    fixture::WriteFile("/volume1/@download/.hidden", "");
    EXPECT_EQ(QORVServiceShareDirIsEmpty("/volume1/@download"), 0);

    QLIBCErrSetCode(0);
    // A missing path and a regular file both give 0 with ERR_PATH_COMPONENT. A 0 alone therefore
    // does not tell "not empty" from "not a folder"; read the error code.
    EXPECT_EQ(QORVServiceShareDirIsEmpty("/volume1/missing"), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_PATH_COMPONENT);
    EXPECT_EQ(QORVServiceShareDirIsEmpty("/volume1/@download/.hidden"), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_PATH_COMPONENT);
    EXPECT_EQ(QORVServiceShareDirIsEmpty(""), 0);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

} // namespace
