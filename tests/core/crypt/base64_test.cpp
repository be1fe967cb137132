// The Base64 codec: strict decoding, whole-group encoding with and without
// the stop flag, the one-line result area, and agreement with coreutils'
// base64 on arbitrary bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "fixture.h"
#include "qlib_crypt.h"
#include "qlib_err.h"

namespace
{

std::string Encode(const std::string &bytes, size_t cbOut, bool blStop)
{
    std::string out(cbOut + 1, '\x7F'); // the last byte guards against overrun
    EXPECT_EQ(QORVEncodingBase64Encode(bytes.data(), bytes.size(), out.data(), cbOut, blStop), 1);
    EXPECT_EQ(out[cbOut], '\x7F') << "encoder wrote past the output size " << cbOut;
    out.resize(cbOut);
    return out;
}

struct Decoded {
    int result;
    std::string bytes;
};

Decoded Decode(const std::string &text, int cbRoom)
{
    std::string out(static_cast<size_t>(cbRoom) + 1, '\x7F');
    int cbOut = cbRoom;
    int result = QORVEncodingBase64Decode(text.data(), static_cast<int>(text.size()), out.data(), &cbOut);
    EXPECT_EQ(out[static_cast<size_t>(cbRoom)], '\x7F') << "decoder wrote past the capacity for [" << text << "]";
    EXPECT_GE(cbOut, 0);
    EXPECT_LE(cbOut, cbRoom);
    return {result, out.substr(0, static_cast<size_t>(cbOut))};
}

std::string RandomBytes(size_t cb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(cb, '\0');
    for (char &c : bytes) {
        c = static_cast<char>(gen() & 0xFF);
    }
    return bytes;
}

} // namespace

TEST(Base64, RoundTripsATableOfValues)
{
    std::string allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes += static_cast<char>(i);
    }
    struct Case {
        std::string bytes;
        std::string text; // empty: only the round trip is checked
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {std::string("\xFF\xFE\x00\x01", 4), "//4AAQ=="},
        {allBytes, ""},
        {RandomBytes(QLIB_BASE64_ONE_LINE_MAX_INPUT, 1), ""},
        {RandomBytes(100000, 2), ""},
    };
    for (const Case &c : cases) {
        size_t cbText = 4 * ((c.bytes.size() + 2) / 3);
        std::string text = Encode(c.bytes, cbText + 1, false);
        ASSERT_EQ(text.size(), cbText + 1);
        EXPECT_EQ(text[cbText], '\0') << "text shorter than the output must be terminated";
        text.resize(cbText);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        Decoded d = Decode(text, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(d.result, 1) << "decoding [" << text.substr(0, 40) << "] should consume the whole text";
        EXPECT_EQ(d.bytes, c.bytes) << "round trip of " << c.bytes.size() << " bytes";
    }
}

TEST(Base64, EncodingMatchesCoreutilsBase64)
{
    for (unsigned seed = 10; seed < 14; ++seed) {
        std::string bytes = RandomBytes(1000 + seed, seed);
        fixture::RunResult tool = fixture::Run({"base64", "-w", "0"}, bytes);
        ASSERT_EQ(tool.exitCode, 0) << tool.err;
        std::string text = Encode(bytes, tool.out.size() + 1, false);
        EXPECT_EQ(text.substr(0, tool.out.size()), tool.out);

        Decoded d = Decode(tool.out, static_cast<int>(bytes.size()));
        EXPECT_EQ(d.result, 1);
        EXPECT_EQ(d.bytes, bytes);
    }
}

TEST(Base64, DecodingIsStrictAndKeepsWhatWasWritten)
{
    struct Case {
        const char *text;
        int cbRoom;
        int result;
        std::string bytes;
    } cases[] = {
        {"Zg==", 8, 1, "f"},
        {"Zm8=", 8, 1, "fo"},
        {"", 8, 1, ""},
        {"Zm9vYm", 8, 0, "foob"}, // six characters: the second group is unfinished
        {"Zm9", 8, 0, "fo"},      // three characters left: stop after two bytes
        {"Zm9vY", 8, 0, "foo"},   // a single leftover character
        {"Zg==Zm9v", 8, 0, "f"},  // padding in the first of several groups
        {"Zm8=Zm9v", 8, 0, "fo"},
        {"Zg=A", 8, 0, "f"}, // "=" third but not fourth
        {"Zg=", 8, 0, "f"},
        {"=Zm9", 8, 0, ""},
        {"Zm9v!m9v", 8, 0, "foo"},   // a character outside the alphabet
        {"Zm9v Zm9v", 8, 0, "foo"},  // blanks are not skipped
        {"Zm9v\nZm9v", 8, 0, "foo"}, // nor line breaks
        {"Zm8=", 1, 0, "f"},         // two bytes into a buffer of one
        {"Zm9v", 0, 0, ""},
        {"Zh==", 8, 1, "f"}, // bits beyond the last byte are not checked
    };
    for (const Case &c : cases) {
        Decoded d = Decode(c.text, c.cbRoom);
        EXPECT_EQ(d.result, c.result) << "decoding [" << c.text << "] into " << c.cbRoom << " bytes";
        EXPECT_EQ(d.bytes, c.bytes) << "decoding [" << c.text << "] into " << c.cbRoom << " bytes";
    }
}

TEST(Base64, DecodingNullArgumentsGivesZero)
{
    char out[8];
    int cbOut = sizeof(out);
    EXPECT_EQ(QORVEncodingBase64Decode(nullptr, 4, out, &cbOut), 0);
    EXPECT_EQ(cbOut, 0);
    cbOut = sizeof(out);
    EXPECT_EQ(QORVEncodingBase64Decode("Zg==", 4, nullptr, &cbOut), 0);
    EXPECT_EQ(QORVEncodingBase64Decode("Zg==", 4, out, nullptr), 0);
    cbOut = sizeof(out);
    EXPECT_EQ(QORVEncodingBase64Decode("Zg==", -1, out, &cbOut), 0);
}

TEST(Base64, EncodingWritesWholeGroupsThatFit)
{
    // 4 characters fit in 5 bytes with the terminator; 8 fit exactly in 8 without one.
    EXPECT_EQ(Encode("foobar", 5, false), std::string("Zm9v\0", 5));
    EXPECT_EQ(Encode("foobar", 8, false), "Zm9vYmFy");
    EXPECT_EQ(Encode("foobar", 3, false), std::string(3, '\0'));
    EXPECT_EQ(QORVEncodingBase64Encode(nullptr, 3, std::string(8, ' ').data(), 8, 0), 0);
    EXPECT_EQ(QORVEncodingBase64Encode("abc", 3, nullptr, 8, 0), 0);
}

TEST(Base64, StopFlagTestsOnlyTheFirstByteOfAGroup)
{
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {std::string("abc\0", 4), "YWJj"},       // the NUL starts the second group
        {std::string("ab\0", 3), "YWIA"},        // the NUL is third in its group
        {std::string("a\0bc\0", 5), "YQBiYwA="}, // a NUL after the first byte is encoded too
        {std::string("\0abc", 4), ""},
    };
    for (const Case &c : cases) {
        std::string text = Encode(c.bytes, 16, true);
        EXPECT_EQ(std::string(text.c_str()), c.text);

        const char *szLine = SzBase64EncodeOneLine(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_NE(szLine, nullptr);
        EXPECT_EQ(std::string(szLine), c.text);
    }
}

TEST(Base64, OneLineAreaHoldsAtMostItsSize)
{
    std::string maxInput = RandomBytes(QLIB_BASE64_ONE_LINE_MAX_INPUT, 7);
    const char *szLine = SzBase64EncodeOneLineBin(maxInput.data(), static_cast<int>(maxInput.size()));
    ASSERT_NE(szLine, nullptr);
    EXPECT_EQ(strlen(szLine), 3068u);
    Decoded d = Decode(szLine, static_cast<int>(maxInput.size()));
    EXPECT_EQ(d.bytes, maxInput);

    // The next call overwrites the area.
    const char *szNext = SzBase64EncodeOneLineBin("f", 1);
    EXPECT_EQ(szNext, szLine);
    EXPECT_STREQ(szNext, "Zg==");

    // One byte more would not fit with its terminator: refused, never cut.
    std::string tooLong = maxInput + "x";
    QLIBCErrSetCode(0);
    EXPECT_EQ(SzBase64EncodeOneLineBin(tooLong.data(), static_cast<int>(tooLong.size())), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    std::string longText(5000, 'p');
    EXPECT_EQ(SzBase64EncodeOneLine(longText.c_str(), static_cast<int>(longText.size()) + 1), nullptr);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    // A long buffer whose text ends early fits.
    std::string shortText = "secret" + std::string(5000, '\0');
    EXPECT_STREQ(SzBase64EncodeOneLine(shortText.data(), static_cast<int>(shortText.size())), "c2VjcmV0");

    EXPECT_EQ(SzBase64EncodeOneLine(nullptr, 3), nullptr);
    EXPECT_EQ(SzBase64EncodeOneLineBin(nullptr, 3), nullptr);
}
