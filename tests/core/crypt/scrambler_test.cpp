// The value scrambler: values of earlier releases read back, the rotor's
// properties, the stored-password form, buffer rules, and the key setting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "fixture.h"
#include "qlib_crypt.h"
#include "qlib_err.h"

namespace
{

// This calls QORVBufCrypt with an output exactly as long as the input and expects 0 and an
// unchanged length. The same call both scrambles and unscrambles, as the twice-over test shows.
std::string Scramble(const std::string &bytes)
{
    std::string out(bytes.size(), '\0');
    int cbOut = static_cast<int>(out.size());
    EXPECT_EQ(QORVBufCrypt(bytes.data(), static_cast<int>(bytes.size()), out.data(), &cbOut), 0);
    EXPECT_EQ(cbOut, static_cast<int>(bytes.size()));
    return out;
}

// This is the database instance, which writes into a caller's buffer of the same size and has its
// own key.
std::string DbScramble(const std::string &bytes)
{
    std::string out(bytes.size(), '\0');
    EXPECT_EQ(QLIBCBdbDbtEncode(bytes.data(), bytes.size(), out.data()), 0);
    return out;
}

// Each byte becomes two lower-case digits, high nibble first; byte 0x1d gives "1d".
std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

// On success the function returns out. On failure this gives "" so the comparison fails, and the
// message shows the error code.
std::string Encrypt(const std::string &plain)
{
    char out[4096];
    const char *sz = QLIBCryptSzEncrypt(plain.c_str(), out, sizeof(out));
    EXPECT_EQ(sz, out) << "encrypting [" << plain << "] failed with 0x" << std::hex << QLIBCErrGet();
    return sz ? sz : "";
}

// This mirrors Encrypt, reading the stored form back into a 4096-byte buffer.
std::string Decrypt(const std::string &stored)
{
    char out[4096];
    const char *sz = QLIBCryptSzDecrypt(stored.c_str(), out, sizeof(out));
    EXPECT_EQ(sz, out) << "decrypting [" << stored << "] failed with 0x" << std::hex << QLIBCErrGet();
    return sz ? sz : "";
}

// The bytes are 0, 1, … wrapping at 256, so Bytes0To(300) ends with 0 through 43 a second time.
std::string Bytes0To(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        bytes += static_cast<char>(i & 0xFF);
    }
    return bytes;
}

// A setting of three quoted values for the string instance and three for the database instance;
// the two tests below expect them to change nothing.
const char kSettingWithDefaults[] = "# same values as the built-in key\n"
                                    "string_phrase=\"Qr7vLk2#p\"\n"
                                    "string_salt=\"Ws\"\n"
                                    "string_seed=\"1967213\"\n"
                                    "db_phrase=\"db9Qx!m4T\"\n"
                                    "db_salt=\"Hdb\"\n"
                                    "db_seed=\"-20490311\"\n";

} // namespace

// Stored values of earlier releases were written with the built-in key;
// these must keep reading back to the same plain text.
TEST(Scrambler, ValuesOfEarlierReleasesReadBack)
{
    struct Case {
        const char *plain;
        const char *stored;
    } cases[] = {
        {"password", "DHs0AIjLQa0="},
        {"12345", "zyyg0LM="},
        {"", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Encrypt(c.plain), c.stored) << "stored form of [" << c.plain << "]";
        EXPECT_EQ(Decrypt(c.stored), c.plain) << "plain text of [" << c.stored << "]";
    }
    std::string longPlain(300, 'A');
    // 300 bytes give 4*100 = 400 Base64 characters. Only the first 24 and the last 20, from 380
    // on, are compared.
    EXPECT_EQ(Encrypt(longPlain).substr(0, 24), "2RnGiy5Jcs2D6kzWVzmjGQz9");
    EXPECT_EQ(Encrypt(longPlain).substr(380), "HN/5689llXxdAXJvs7hi");
    // The database instance has no Base64 step, so its 11 output bytes are compared as 22 hex
    // digits.
    EXPECT_EQ(Hex(DbScramble("hello world")), "501d144b7b7466ec5c500c");
    // 300 bytes are 600 hex digits, so substr(560) is the last 20 bytes, which lie past the wrap
    // at 256.
    EXPECT_EQ(Hex(DbScramble(Bytes0To(300))).substr(560), "52ca871e8c926b5fa7623b8d2fb33d9303a58c2d");
}

TEST(Scrambler, ScramblingTwiceGivesTheValueBack)
{
    std::string cases[] = {
        "",
        "x",
        std::string("\0\0\0\0", 4),
        Bytes0To(256),
        Bytes0To(5000), // the turn counter wraps past 255 turns
        "pässwörd \xE6\x97\xA5\xE6\x9C\xAC",
    };
    for (const std::string &value : cases) {
        std::string once = Scramble(value);
        // Running the same call again on its output must undo it, for both instances.
        EXPECT_EQ(Scramble(once), value) << "string instance, " << value.size() << " bytes";
        std::string dbOnce = DbScramble(value);
        EXPECT_EQ(DbScramble(dbOnce), value) << "database instance, " << value.size() << " bytes";
        if (!value.empty()) {
            // A nonempty value never comes back unchanged, because no byte maps to itself (next
            // test).
            EXPECT_NE(once, value);
            EXPECT_NE(dbOnce, once) << "the two instances must have different keys";
        }
    }
}

TEST(Scrambler, NoByteEverMapsToItself)
{
    // At any position the machine is a fixed-point-free involution on bytes.
    for (int position : {0, 1, 255, 256, 70000}) {
        std::set<unsigned char> seen;
        for (int b = 0; b < 256; ++b) {
            // The bytes before the position are filler; only the output byte at the position is
            // checked.
            std::string value(static_cast<size_t>(position) + 1, 'q');
            value[static_cast<size_t>(position)] = static_cast<char>(b);
            unsigned char out = static_cast<unsigned char>(Scramble(value)[static_cast<size_t>(position)]);
            EXPECT_NE(out, b) << "byte " << b << " at position " << position;
            seen.insert(out);
        }
        // With 256 distinct outputs the byte mapping is a permutation, and with the NE check above
        // it has no fixed point.
        EXPECT_EQ(seen.size(), 256u) << "position " << position << " is not a permutation";
    }
}

TEST(Scrambler, DatabaseInstanceWorksInPlace)
{
    // The sizes fall on both sides of 64 and 256, so in-place scrambling is compared across those
    // lengths.
    for (size_t cb : {14, 16, 63, 64, 65, 200, 256, 300}) {
        std::string value = Bytes0To(static_cast<int>(cb));
        std::string expect = DbScramble(value);
        // Input and output are the same pointer; the result must equal the one from separate
        // buffers.
        ASSERT_EQ(QLIBCBdbDbtEncode(value.data(), value.size(), value.data()), 0);
        EXPECT_EQ(value, expect) << cb << " bytes";
    }
}

// In the first 256 bytes the counters are (position, 0): byte b at position
// p comes out as the one-byte value b + p would, less p. Values of every
// length up to past the first turn, in pieces of every size the walk may
// take, must agree with that byte by byte, whichever way the walk is done.
TEST(Scrambler, EveryPositionOfTheFirstTurnScramblesAsOneByteDoes)
{
    for (bool blDb : {true, false}) {
        unsigned char rgOne[256];
        // rgOne[b] holds the scrambled form of b as a one-byte value, that is, at position 0.
        for (int b = 0; b < 256; ++b) {
            std::string one(1, static_cast<char>(b));
            rgOne[b] = static_cast<unsigned char>((blDb ? DbScramble(one) : Scramble(one))[0]);
        }
        // A fixed linear congruential sequence makes the values repeat from run to run; each byte
        // is taken from bit 16 upward.
        uint32_t seed = 12345;
        for (size_t cb = 1; cb <= 300; ++cb) {
            std::string value(cb, '\0');
            for (char &c : value) {
                seed = seed * 1103515245 + 12345;
                c = static_cast<char>(seed >> 16);
            }
            std::string out = blDb ? DbScramble(value) : Scramble(value);
            // Positions from 256 on are skipped because the relation holds only in the first turn.
            for (size_t p = 0; p < cb && p < 256; ++p) {
                unsigned char b = static_cast<unsigned char>(value[p]);
                // For byte 10 at position 3 the expected output is rgOne[13] - 3, with both steps
                // wrapping modulo 256.
                unsigned char expect = static_cast<unsigned char>(rgOne[(b + p) & 0xFF] - p);
                ASSERT_EQ(static_cast<unsigned char>(out[p]), expect)
                    << (blDb ? "database" : "string") << " instance, " << cb << " bytes, position " << p;
            }
        }
    }
}

TEST(Scrambler, BufCryptRefusesBadBuffersWithoutErrorRecord)
{
    char out[8];
    int cbOut = 4;
    QLIBCErrSet(ERR_NOT_FOUND, "mark.cpp", 3);
    // An output size of 4 for 5 input bytes is refused, and cbOut keeps its 4.
    EXPECT_EQ(QORVBufCrypt("12345", 5, out, &cbOut), -1);
    EXPECT_EQ(cbOut, 4);
    EXPECT_TRUE(fixture::SyslogHas("buf_crypt.cpp QORVBufCrypt("));
    EXPECT_TRUE(fixture::SyslogHas("): iLen is not enough!!"));
    cbOut = 8;
    EXPECT_EQ(QORVBufCrypt(nullptr, 5, out, &cbOut), -1);
    EXPECT_EQ(QORVBufCrypt("12345", 5, nullptr, &cbOut), -1);
    EXPECT_EQ(QORVBufCrypt("12345", 5, out, nullptr), -1);
    EXPECT_TRUE(fixture::SyslogHas("): wrong parameters"));
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND) << "QORVBufCrypt must leave the error record alone";

    // The output is zero-filled to its size, past the scrambled bytes.
    char wide[16];
    // The 'z' fill shows which bytes the call wrote.
    memset(wide, 'z', sizeof(wide));
    // Bytes 3 to 11 become zero and byte 12 keeps its 'z', while cbOut is set to the 3 bytes
    // scrambled.
    cbOut = 12;
    ASSERT_EQ(QORVBufEncrypt("abc", 3, wide, &cbOut), 0);
    EXPECT_EQ(cbOut, 3);
    EXPECT_EQ(std::string(wide + 3, 9), std::string(9, '\0'));
    EXPECT_EQ(wide[12], 'z');
    // The zeroed fourth byte terminates the 3 decoded bytes, so STREQ can compare them.
    char back[4] = {};
    cbOut = 4;
    ASSERT_EQ(QORVBufDecrypt(wide, 3, back, &cbOut), 0);
    EXPECT_STREQ(back, "abc");
}

TEST(Scrambler, StrCryptNeedsRoomForTheTerminator)
{
    char out[6];
    // Six characters need 7 bytes with the terminator, so 6 bytes of room are refused.
    EXPECT_EQ(QORVStrCrypt("123456", out, 6), -1);
    EXPECT_TRUE(fixture::SyslogHas("str_crypt.cpp QORVStrCrypt("));
    ASSERT_EQ(QORVStrCrypt("12345", out, 6), 0);
    EXPECT_EQ(out[5], '\0');
    // The bytes before the terminator equal those QORVBufCrypt gives for the same text.
    EXPECT_EQ(std::string(out, 5), Scramble("12345"));
    EXPECT_EQ(QORVStrCrypt(nullptr, out, 6), -1);
}

TEST(StoredPassword, RoundTripsATableOfTexts)
{
    std::string cases[] = {
        "",
        "a",
        "12345",
        "pass word with \"quotes\" and = signs",
        "\xE5\xAF\x86\xE7\xA0\x81 \xF0\x9F\x94\x91",
        std::string(1000, 'z'),
        Bytes0To(256).substr(1), // every byte but NUL
    };
    for (const std::string &plain : cases) {
        std::string stored = Encrypt(plain);
        // The scrambled bytes are as long as the plain text; 5 bytes give 4*((5+2)/3) = 8
        // characters.
        EXPECT_EQ(stored.size(), 4 * ((plain.size() + 2) / 3));
        EXPECT_EQ(stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos)
            << "stored form must be one line of Base64";
        EXPECT_EQ(Decrypt(stored), plain);
    }
}

TEST(StoredPassword, BufferSizesAreCheckedBeforeAnyWork)
{
    char out[64];
    QLIBCErrSetCode(0);
    // "12345" needs 8 characters plus a terminator, so room for 8 is refused before anything is
    // encoded.
    EXPECT_EQ(QLIBCryptSzEncrypt("12345", out, 8), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    memset(out, 'x', sizeof(out));
    ASSERT_EQ(QLIBCryptSzEncrypt("12345", out, 9), out);
    EXPECT_EQ(strlen(out), 8u);
    // 5 bytes fill one group and two thirds of another, so the text ends in one padding character.
    EXPECT_EQ(out[7], '=');

    // 8 characters may hold 6 bytes: 7 bytes of room are needed.
    std::string stored = out;
    QLIBCErrSetCode(0);
    // The room is judged from the length of the text, not from the 5 bytes it decodes to.
    EXPECT_EQ(QLIBCryptSzDecrypt(stored.c_str(), out, 6), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(QLIBCryptSzDecrypt(stored.c_str(), out, 7), out);
    EXPECT_STREQ(out, "12345");
}

TEST(StoredPassword, UndecodableTextFailsWithBadFormat)
{
    // The cases are missing padding, a character outside the alphabet, a blank, padding in the
    // first of two groups, and a lone "=".
    const char *cases[] = {"zyyg0LM", "zyy*0LM=", "zyyg 0LM=", "zy==zyyg", "="};
    for (const char *stored : cases) {
        char out[64];
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCryptSzDecrypt(stored, out, sizeof(out)), nullptr) << stored;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_FORMAT) << "decrypting [" << stored << "]";
    }
}

TEST(StoredPassword, NullArgumentsAreBadParameters)
{
    char out[16];
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCryptSzEncrypt(nullptr, out, sizeof(out)), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    EXPECT_EQ(QLIBCryptSzEncrypt("x", nullptr, 16), nullptr);
    EXPECT_EQ(QLIBCryptSzDecrypt(nullptr, out, sizeof(out)), nullptr);
    EXPECT_EQ(QLIBCryptSzDecrypt("Zg==", nullptr, 16), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    // Each refusal is seen only through syslog, and these texts are matched exactly as logged.
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (((void *)0) != szPlain)=[0]"));
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (NULL != szEncrypted)=[0]"));
    EXPECT_TRUE(fixture::SyslogHas("Invaild Argument (NULL != szPlain)=[0]"));
}

TEST(ScramblerKey, SettingWithTheBuiltInValuesChangesNothing)
{
    // Both results are taken before the setting file is written, so they come from the built-in
    // key.
    std::string before = Encrypt("password");
    std::string dbBefore = DbScramble("hello world");
    // The file is written with mode 0600; the refusal test shows that 0644 and 0640 are refused.
    fixture::WriteFile(QLIB_CRYPT_KEY_FILE, kSettingWithDefaults, 0600);
    EXPECT_EQ(Encrypt("password"), before);
    EXPECT_EQ(Decrypt("DHs0AIjLQa0="), "password");
    EXPECT_EQ(DbScramble("hello world"), dbBefore);
}

TEST(ScramblerKey, SettingReplacesTheKey)
{
    // Unquoted values and a setting that names only some of the keys are both accepted.
    fixture::WriteFile(QLIB_CRYPT_KEY_FILE, "string_phrase=\"another!\"\nstring_seed=-5\ndb_salt=Zz\n", 0600);
    std::string stored = Encrypt("password");
    EXPECT_NE(stored, "DHs0AIjLQa0=");
    EXPECT_EQ(Decrypt(stored), "password");
    // The database instance changes too, since the setting sets db_salt.
    EXPECT_NE(Hex(DbScramble("hello world")), "501d144b7b7466ec5c500c");
}

TEST(ScramblerKey, UnsafeOrBrokenSettingIsRefused)
{
    // 4294967296 is one past the largest 32-bit unsigned value, so it fails as a bad value.
    struct Case {
        const char *content;
        mode_t mode;
        const char *why;
    } cases[] = {
        {kSettingWithDefaults, 0644, "mode 0600"},         {kSettingWithDefaults, 0640, "mode 0600"},
        {"string_phrse=abc\n", 0600, "an unknown key"},    {"string_salt=W\n", 0600, "a bad value"},
        {"string_salt=W$\n", 0600, "a bad value"},         {"string_seed=12x\n", 0600, "a bad value"},
        {"string_seed=4294967296\n", 0600, "a bad value"}, {"db_phrase=\"\"\n", 0600, "a bad value"},
        {"just some words\n", 0600, "not key=value"},
    };
    // Both the stored-password form and QORVBufCrypt must refuse each broken setting.
    for (const Case &c : cases) {
        fixture::WriteFile(QLIB_CRYPT_KEY_FILE, c.content, c.mode);
        char out[64];
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCryptSzEncrypt("password", out, sizeof(out)), nullptr) << c.content;
        EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL) << c.content;
        int cbOut = sizeof(out);
        EXPECT_EQ(QORVBufCrypt("abc", 3, out, &cbOut), -1) << c.content;
        // The same refusal line appears for every case; the reason given is matched separately
        // through c.why.
        EXPECT_TRUE(fixture::SyslogHas(std::string("[/etc/qorvcrypt.conf] scrambler key setting refused")));
        EXPECT_TRUE(fixture::SyslogHas(c.why)) << c.content;
    }
}

TEST(ScramblerKey, DatabaseInstanceRefusesAnUnsafeSetting)
{
    // A setting with mode 0666, writable by anyone, must stop the database instance too.
    fixture::WriteFile(QLIB_CRYPT_KEY_FILE, kSettingWithDefaults, 0666);
    char value[4] = "abc";
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCBdbDbtEncode(value, 3, value), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_EXTERNAL);
    // The in-place buffer is untouched, so the refusal came before any write; value[3] is its
    // terminator.
    EXPECT_STREQ(value, "abc");
}
