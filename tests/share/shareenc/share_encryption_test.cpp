// Share encryption: the lower folder beside the share and the key backup
// that belongs to a share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_shareenc.h"

namespace
{

// ShareRequest ties an action to a share whose path lives in this object's own szPath buffer, and
// a.pShare points at the member share, so a copy of the object would still point into the
// original. Because a{} zero-fills szName, strncpy with one byte less than the buffer leaves a
// terminating zero even when a name is cut.
struct ShareRequest {
    QORVSHAREENCACTION a{};
    QORVSHARE share{};
    char szPath[64] = "";
    ShareRequest(const char *szName, const char *szSharePath)
    {
        strncpy(a.szName, szName, sizeof(a.szName) - 1);
        strncpy(szPath, szSharePath, sizeof(szPath) - 1);
        share.szPath = szPath;
        a.pShare = &share;
    }
};

TEST(ShareEncryptionPath, TheLowerFolderLiesBesideTheShare)
{
    ShareRequest r("secret", "/volume1/secret");
    ASSERT_EQ(QORVShareEncryptionPathGet(&r.a), 0);
    // The lower folder is the share's name between two "@" signs on the share's own volume:
    // "/volume1/secret" gives "/volume1/@secret@".
    EXPECT_STREQ(r.a.szEncPath, "/volume1/@secret@");
    // A path given stays.
    strcpy(r.a.szEncPath, "/volume2/@other@");
    ASSERT_EQ(QORVShareEncryptionPathGet(&r.a), 0);
    EXPECT_STREQ(r.a.szEncPath, "/volume2/@other@");

    // A share path that does not start with "/" is refused, and so are a null share and a null
    // action.
    ShareRequest bad("x", "relative");
    EXPECT_EQ(QORVShareEncryptionPathGet(&bad.a), -1);
    bad.a.pShare = nullptr;
    EXPECT_EQ(QORVShareEncryptionPathGet(&bad.a), -1);
    EXPECT_EQ(QORVShareEncryptionPathGet(nullptr), -1);
}

TEST(ShareEncryptionBackup, TheBackupOfAShareMatchesItsNameInAnyCase)
{
    const std::string dir = "/usr/qorv/etc/.encrypt";
    // Starting from an empty folder keeps files from earlier runs out of the search.
    fixture::RemoveTree(dir);
    fixture::MakeDirs(dir, 0700);
    fixture::WriteFile(dir + "/Secret", "key");
    // Three candidates: the bare name in other case, a longer name that starts with the share's
    // name, and the name in capitals followed by "@" and a stamp; only the last is expected back.
    fixture::WriteFile(dir + "/secretive@1700000000", "other share");
    fixture::WriteFile(dir + "/SECRET@1700000001", "backup");
    ShareRequest r("secret", "/volume1/secret");
    char szBuf[256];
    // The result is 1 with the full path in szBuf when a backup is found, 0 when none matches, and
    // -1 with ERR_OPEN when the folder cannot be opened.
    EXPECT_EQ(ShareEncryptionKeyBackupFind(dir.c_str(), &r.a, szBuf, sizeof(szBuf)), 1);
    EXPECT_EQ(std::string(szBuf), dir + "/SECRET@1700000001");
    ShareRequest none("docs", "/volume1/docs");
    EXPECT_EQ(ShareEncryptionKeyBackupFind(dir.c_str(), &none.a, szBuf, sizeof(szBuf)), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(ShareEncryptionKeyBackupFind("/usr/qorv/etc/missing", &r.a, szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
}

} // namespace
