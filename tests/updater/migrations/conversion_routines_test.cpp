// The conversion routines the backup and secret migrations share: folder
// lists from shared folder names, and the re-encoding of a stored secret.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "migrations/migrations.h"
#include "qlib_crypt.h"

TEST(SharesToFolders, NamesBecomePathsWithinTheBuffer)
{
    struct Case {
        const char *shares;
        int size;
        int ret;
        std::string out;
    };
    for (const Case &c : std::vector<Case>{
             {"music,photo", 64, 0, "/music:/photo"},
             {"a,b,c", 64, 0, "/a:/b:/c"},
             {"music", 7, 0, "/music"},  // six characters fit in seven bytes
             {"music", 6, -1, ""},       // not with the NUL in six
             {"a,b", 5, -1, ""},         // "/a:/b" needs five characters and the NUL
             {"", 64, 0, ""},            // nothing named: the buffer stays empty
             {"x", 1, -1, ""},           // a buffer below two bytes
             {"a,,b", 64, 0, "/a:/:/b"}, // an empty name is kept as written
         }) {
        std::vector<char> out(static_cast<size_t>(c.size > 0 ? c.size : 1) + 8, 0);
        EXPECT_EQ(UPDTSharesToFolders(c.shares, out.data(), c.size), c.ret) << c.shares << " in " << c.size;
        if (c.ret == 0) {
            EXPECT_EQ(std::string(out.data()), c.out) << c.shares;
        }
        EXPECT_EQ(out[static_cast<size_t>(c.size)], 0) << "nothing written past the buffer";
    }
    char buf[8] = {};
    EXPECT_EQ(UPDTSharesToFolders(nullptr, buf, sizeof(buf)), -1);
}

TEST(EncryptPassCode, StoredSecretsKeepTheirPassword)
{
    char *szOut = nullptr;
    EXPECT_EQ(UpdateEncryptPassCode(nullptr, 0, &szOut), -1);
    EXPECT_EQ(UpdateEncryptPassCode("", 0, nullptr), -1);
    ASSERT_EQ(UpdateEncryptPassCode("", 0, &szOut), 0);
    EXPECT_STREQ(szOut, "") << "an empty secret stays empty";
    EXPECT_EQ(UpdateEncryptPassCode("not base64!", 11, &szOut), -1);

    for (const char *szPlain : {"p", "pw", "abc", "secret42", "a much longer pass phrase 1234567890"}) {
        char szStored[256] = {};
        ASSERT_NE(QLIBCryptSzEncrypt(szPlain, szStored, sizeof(szStored)), nullptr);
        ASSERT_EQ(UpdateEncryptPassCode(szStored, static_cast<int>(strlen(szStored)), &szOut), 0) << szPlain;
        char szBack[256] = {};
        ASSERT_NE(QLIBCryptSzDecrypt(szOut, szBack, sizeof(szBack)), nullptr);
        EXPECT_STREQ(szBack, szPlain);
    }
    // A secret longer than the conversion keeps fails rather than being cut.
    std::string longText(769, 'x');
    char szStored[2048] = {};
    ASSERT_NE(QLIBCryptSzEncrypt(longText.c_str(), szStored, sizeof(szStored)), nullptr);
    EXPECT_EQ(UpdateEncryptPassCode(szStored, static_cast<int>(strlen(szStored)), &szOut), -1);
}
