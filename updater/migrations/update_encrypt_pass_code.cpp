// Brings one stored secret, Base64 of the scrambled text, to the current
// stored form: decoded, unscrambled, scrambled again and encoded as one
// line. The result lives in the one-line encoder's area until its next use.
// The scrambler turns some characters into zero bytes: the decoded bytes
// count up to their last non-zero byte, not up to the first zero, which
// would cut the password short.
#include <cstring>
#include <vector>

#include "migrations.h"
#include "migrations_secrets_internal.h"
#include "qlib_crypt.h"
#include "qlib_err.h"

namespace
{

// Longest secret text the conversion keeps, without its NUL.
constexpr int kPassMax = 768;

char gszEmpty[1] = "";

} // namespace

int UpdateEncryptPassCode(const char *szStored, int cchStored, char **pszOut)
{
    int ret = -1;
    if (!szStored || !pszOut || cchStored < 0) {
        return -1;
    }
    // An empty secret stays empty; there is nothing to read as text.
    if (cchStored == 0 || szStored[0] == '\0') {
        *pszOut = gszEmpty;
        QLIB_LOGERR("%s, err: %d", "UpdateEncryptPassCode", 0);
        return 0;
    }
    std::vector<char> decoded(static_cast<size_t>(cchStored) + 1, 0);
    int cbDecoded = cchStored;
    char szPlain[kPassMax + 1] = {};
    char szScrambled[kPassMax + 1] = {};
    int cbPlain = sizeof(szPlain);
    int cbScrambled = sizeof(szScrambled);
    size_t cchDecoded = 0;
    char *szEncoded = nullptr;
    if (QORVEncodingBase64Decode(szStored, cchStored, decoded.data(), &cbDecoded) != 1) {
        QLIB_LOGERR("Decode old pass code failed");
        goto End;
    }
    cchDecoded = MIGRScrambledLength(decoded.data(), cbDecoded);
    if (cchDecoded > static_cast<size_t>(kPassMax)) {
        QLIB_LOGERR("%s %s(%d): lenDecodePass is not enough!!", __FILE_NAME__, "UpdateEncryptPassCode", __LINE__);
        goto End;
    }
    if (QORVBufCrypt(decoded.data(), static_cast<int>(cchDecoded), szPlain, &cbPlain) != 0) {
        QLIB_LOGERR("Decrypt old pass code failed");
        goto End;
    }
    if (QORVBufEncrypt(szPlain, static_cast<int>(strlen(szPlain)), szScrambled, &cbScrambled) != 0) {
        QLIB_LOGERR("Encrypt new pass code failed");
        goto End;
    }
    szEncoded = SzBase64EncodeOneLineBin(szScrambled, static_cast<int>(strlen(szPlain)));
    if (!szEncoded) {
        QLIB_LOGERR("Encode new pass code failed");
        goto End;
    }
    *pszOut = szEncoded;
    ret = 0;
End:
    QLIB_LOGERR("%s, err: %d", "UpdateEncryptPassCode", ret);
    return ret;
}
