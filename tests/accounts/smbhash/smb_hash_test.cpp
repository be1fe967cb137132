// The LM and NT hashes: the DES block against the published FIPS vectors,
// both hashes against published values and against Samba's smbpasswd for
// the same passwords, and the limits of the password texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixture.h"
#include "fixture_accounts.h"
#include "qlib_err.h"
#include "qorv_smbhash.h"

namespace
{

// Writes each byte as two upper-case hex digits; sz holds the two digits and snprintf's NUL.
std::string Hex(const unsigned char *p, size_t cb)
{
    std::string hex;
    char sz[3];
    for (size_t i = 0; i < cb; ++i) {
        snprintf(sz, sizeof(sz), "%02X", p[i]);
        hex += sz;
    }
    return hex;
}

// Turns each pair of hex digits into one byte; an odd last digit is dropped.
std::string Bytes(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The 56 key bits of an 8-byte DES key: the high seven bits of each byte.
std::string Key7(const std::string &key8)
{
    // Packs the seven high bits of each byte, most significant first, into 7 bytes and drops each
    // low bit. For key 133457799BBCDFF1, 0x13 gives 0001001 and 0x34 starts with 0, so the first
    // packed byte is 00010010, which is 0x12. DESBlockEncrypt takes the key in this packed form.
    unsigned char bits[56];
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 7; ++j) {
            bits[7 * i + j] = (static_cast<unsigned char>(key8[i]) >> (7 - j)) & 1;
        }
    }
    std::string key7(7, '\0');
    for (int i = 0; i < 56; ++i) {
        key7[i / 8] = static_cast<char>(key7[i / 8] | bits[i] << (7 - i % 8));
    }
    return key7;
}

std::string LM(const std::string &password)
{
    // The library gets a 64-byte buffer, more than the 16-byte minimum, and only the first 16
    // bytes are compared. A failure returns "<failed>", so the mismatch shows in the assertion
    // text.
    unsigned char hash[64] = {};
    if (QORVEncodingSmbLMHash(password.c_str(), hash, sizeof(hash)) != 0) {
        return "<failed>";
    }
    return Hex(hash, 16);
}

std::string NT(const std::string &password)
{
    // As in LM, but for the NT hash, whose result also takes 16 bytes.
    unsigned char hash[64] = {};
    if (QORVEncodingSmbMD4Hash(password.c_str(), hash, sizeof(hash)) != 0) {
        return "<failed>";
    }
    return Hex(hash, 16);
}

// A null language lays out the appliance with no code page at all; LM needs one and NT does not.
void CodePage(const char *szLang)
{
    fixture::Appliance a;
    if (szLang) {
        a.info = {{"codepage", szLang}};
    }
    fixture::LayOut(a);
}

} // namespace

TEST(DesBlock, PublishedVectors)
{
    const struct {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
        {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    };
    // The last argument 1 encrypts and 0 decrypts, so each case checks the vector and also its
    // round trip.
    for (const auto &c : cases) {
        std::string key7 = Key7(Bytes(c.key));
        std::string plain = Bytes(c.plain);
        unsigned char out[8];
        DESBlockEncrypt(out, reinterpret_cast<const unsigned char *>(plain.data()),
                        reinterpret_cast<const unsigned char *>(key7.data()), 1);
        EXPECT_EQ(Hex(out, 8), c.cipher) << "key " << c.key << " plain " << c.plain;
        unsigned char back[8];
        DESBlockEncrypt(back, out, reinterpret_cast<const unsigned char *>(key7.data()), 0);
        EXPECT_EQ(Hex(back, 8), c.plain) << "decrypting with key " << c.key;
    }
}

TEST(SmbHash, PublishedHashes)
{
    CodePage("enu");
    // Both 8-byte halves of the empty LM hash are equal, because an empty password gives two equal
    // 7-byte halves.
    EXPECT_EQ(LM(""), "AAD3B435B51404EEAAD3B435B51404EE");
    EXPECT_EQ(NT(""), "31D6CFE0D16AE931B73C59D7E0C089C0");
    EXPECT_EQ(LM("password"), "E5991052A854EFB93B16FA52F622F879");
    EXPECT_EQ(NT("password"), "88710D362516B0F75D6E48043025A8D9");
    // RFC 1320's own vectors, through UTF-16: "a" hashes the bytes 61 00.
    EXPECT_EQ(NT("a"), "186CB09181E2C2ECAAC768C47C729904");
}

TEST(SmbHash, MatchesSmbpasswd)
{
    CodePage("enu");
    // "exactly14chars" sits at the LM cut; the others mix case, non-ASCII letters and ':' ';' ',',
    // and one runs to 64 characters.
    const char *passwords[] = {
        "MiXeD cAsE!", "exactly14chars",       "Passwört",
        "ÄÖÜäöü",      "pass:word;with,punct", "sixty-four characters are quite a lot for a password you know!!",
    };
    for (const char *pw : passwords) {
        // The fixture gives Samba's LM and NT hex for the same password; an LM of 32 'X's means
        // Samba wrote none.
        auto [lm, nt] = fixture::SmbpasswdHashes(pw);
        EXPECT_EQ(NT(pw), nt) << "NT of \"" << pw << "\"";
        // Samba writes no LM hash for a password longer than 14 bytes,
        // where the LM hash cuts it there.
        if (lm != std::string(32, 'X')) {
            EXPECT_EQ(LM(pw), lm) << "LM of \"" << pw << "\"";
        }
    }
}

TEST(SmbHash, FourByteCharactersHashAsSurrogatePairs)
{
    CodePage("enu");
    // Four-byte UTF-8 sequences, at the start, at the end and alone, must become UTF-16 surrogate
    // pairs; comparing with NT("") catches a conversion that stops at such a character and hashes
    // nothing.
    for (const char *pw : {"\xF0\x9F\x98\x80"
                           "abc",
                           "ab\xF0\x9F\x98\x80", "\xF0\x9D\x84\x9E"}) {
        EXPECT_EQ(NT(pw), fixture::SmbpasswdHashes(pw).second) << "NT of a password with a character beyond the BMP";
        EXPECT_NE(NT(pw), NT("")) << "such a password must not hash as the empty one";
    }
}

TEST(SmbHash, LmIsCaseBlindAndCutAt14Bytes)
{
    CodePage("enu");
    // LM upper-cases the password before hashing and NT does not, so only the NT hashes differ.
    EXPECT_EQ(LM("Password"), LM("PASSWORD"));
    EXPECT_NE(NT("Password"), NT("PASSWORD")) << "NT keeps the case";
    // The cut is at 14 bytes: a 13-byte password differs from a 14-byte one, while bytes past the
    // 14th are ignored.
    EXPECT_EQ(LM("abcdefghijklmn"), LM("abcdefghijklmnXYZ")) << "bytes after the 14th do not count";
    EXPECT_NE(LM("abcdefghijklm"), LM("abcdefghijklmn"));
}

TEST(SmbHash, NtHashesAtMost127Units)
{
    // NT hashes at most 127 UTF-16 units, so 127 'q' equals 127 'q' plus a tail while 126 differs.
    // 126 units plus a two-unit pair would need 128.
    std::string pw127(127, 'q');
    EXPECT_EQ(NT(pw127), NT(pw127 + "tail")) << "units after the 127th do not count";
    EXPECT_NE(NT(pw127.substr(0, 126)), NT(pw127));
    // A pair that would straddle the limit is left out whole.
    EXPECT_EQ(NT(std::string(126, 'q') + "\xF0\x9F\x98\x80"), NT(std::string(126, 'q')));
}

TEST(SmbHash, BadUtf8EndsTheNtTextAndIsLogged)
{
    // Each bad form ends the text where it starts: a stray continuation byte, a sequence cut off
    // at the end and a five-byte lead each hash the same as the prefix before them.
    EXPECT_EQ(NT("abc\x80xyz"), NT("abc"));
    EXPECT_EQ(NT("abc\xE2\x82"), NT("abc")) << "a cut sequence";
    EXPECT_EQ(NT("ab\xF8\x88\x80\x80\x80"), NT("ab")) << "a five-byte form";
    // The log line gives the number of characters read before the bad byte, 3 in the "abc" cases.
    EXPECT_TRUE(fixture::SyslogHas("Bad UTF-8 character after [3]-th character of string"));
}

TEST(SmbHash, LmDependsOnTheCodePage)
{
    // Each code page's LM result is compared with Samba's for the matching single-byte charset.
    CodePage("enu");
    std::string western = LM("Passwört");
    EXPECT_EQ(western, fixture::SmbpasswdHashes("Passwört", "CP1252").first);
    // With utf8 the upper-cased UTF-8 bytes are the key, so non-ASCII text hashes differently from
    // the CP1252 result.
    CodePage("utf8");
    std::string utf8 = LM("Passwört");
    EXPECT_NE(utf8, western) << "with utf8 the upper-cased UTF-8 bytes are the key";
    EXPECT_EQ(LM("password"), "E5991052A854EFB93B16FA52F622F879") << "ASCII is the same in every code page";
    CodePage("rus");
    EXPECT_EQ(LM("пароль"), fixture::SmbpasswdHashes("пароль", "CP1251").first);
    CodePage("plk");
    EXPECT_EQ(LM("zażółć"), fixture::SmbpasswdHashes("zażółć", "CP1250").first);
}

TEST(SmbHash, LmFailsWithoutCodePageWhileNtWorks)
{
    // Without a code page LM returns -1, while NT still hashes from the UTF-8 text.
    CodePage(nullptr);
    unsigned char hash[16];
    EXPECT_EQ(QORVEncodingSmbLMHash("password", hash, sizeof(hash)), -1);
    EXPECT_EQ(NT("password"), "88710D362516B0F75D6E48043025A8D9");
    // A language that the code-page table does not list also fails.
    CodePage("xyz");
    EXPECT_EQ(QORVEncodingSmbLMHash("password", hash, sizeof(hash)), -1) << "a language the table does not hold";
}

TEST(SmbHash, RefusesBadArguments)
{
    CodePage("enu");
    unsigned char hash[16];
    const struct {
        const char *pw;
        unsigned char *out;
        size_t cb;
        int code;
    } cases[] = {
        {nullptr, hash, 16, ERR_BAD_PARAMETER},
        {"x", nullptr, 16, ERR_BAD_PARAMETER},
        {"x", hash, 15, ERR_BUFFER_SIZE},
    };
    // Each case runs against both hashes: a null password or output gives ERR_BAD_PARAMETER, and a
    // 15-byte buffer gives ERR_BUFFER_SIZE, so 16 bytes is the smallest output. The code is reset
    // before each call so only that call's code is checked.
    for (const auto &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVEncodingSmbLMHash(c.pw, c.out, c.cb), -1);
        EXPECT_EQ(QLIBCErrGet(), c.code);
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVEncodingSmbMD4Hash(c.pw, c.out, c.cb), -1);
        EXPECT_EQ(QLIBCErrGet(), c.code);
    }
    // A password whose upper-cased form does not fit 128 bytes has no LM hash.
    EXPECT_EQ(QORVEncodingSmbLMHash(std::string(128, 'a').c_str(), hash, sizeof(hash)), -1);
    // 127 bytes is the longest password here that still gets an LM hash.
    EXPECT_EQ(QORVEncodingSmbLMHash(std::string(127, 'a').c_str(), hash, sizeof(hash)), 0);
}
