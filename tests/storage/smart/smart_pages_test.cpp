// Readers of SMART values pages and IDENTIFY fields: temperatures, raw
// attribute values in each display format, text fields and checksums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "qorv_smart.h"

namespace
{

// Builds a SMART values page with the fixture and copies its first sizeof(SMART_VALUES) bytes into
// the struct, so the attributes keep the order of the list given and attrs[0] becomes
// attributes[0].
SMART_VALUES Values(const std::vector<fixture::SmartAttr> &attrs)
{
    SMART_VALUES stValues;
    std::string page = fixture::SmartValuesPage(attrs);
    memcpy(&stValues, page.data(), sizeof(stValues));
    return stValues;
}

// Wraps one attribute with flags 0x0033 in a page and returns it. The fixture's attribute fields
// go in the order id, current, worst, raw, flags, reserved, as the braces on the next line show.
SMART_ATTRIBUTE Attr(unsigned char id, unsigned long long raw, unsigned char reserved = 0, unsigned char value = 100,
                     unsigned char worst = 100)
{
    return Values({{id, value, worst, raw, 0x0033, reserved}}).attributes[0];
}

// Bytes 0x11 to 0x66 in raw bytes 0 to 5, 0x77 reserved, 0x88 current, 0x99 worst.
constexpr unsigned long long kDistinctRaw = 0x665544332211ULL;

} // namespace

// Each reader returns raw byte 0 of attribute 194 or 190, or -1 when that attribute is absent. The
// 230 case shows that the value is not checked against any range, and a null page gives -1.
TEST(SmartTemperatureAttributes, ComeFromTheFirstRawByte)
{
    struct Case {
        const char *what;
        std::vector<fixture::SmartAttr> attrs;
        int attr194, attr190;
    } cases[] = {
        {"194 with raw 38,0,20,0,45,0",
         {{9, 90, 90, 100}, {194, 112, 103, 38ULL | (20ULL << 16) | (45ULL << 32)}},
         38,
         -1},
        {"only 190 with raw byte 41", {{190, 59, 40, 41ULL | (0x1AULL << 16)}}, -1, 41},
        {"both", {{190, 59, 40, 33}, {194, 112, 103, 36}}, 36, 33},
        {"neither", {{5, 200, 200, 0}, {9, 90, 90, 1234}}, -1, -1},
        {"an implausible 230 is still the attribute's value", {{194, 1, 1, 230}}, 230, -1},
    };
    for (const Case &c : cases) {
        SMART_VALUES stValues = Values(c.attrs);
        EXPECT_EQ(SmartAttrTemperatureGet(&stValues), c.attr194) << c.what;
        EXPECT_EQ(SmartAttr190TemperatureGet(&stValues), c.attr190) << c.what;
    }
    EXPECT_EQ(SmartAttrTemperatureGet(nullptr), -1);
}

// Attributes 194 and 190 yield only raw byte 0, and the others yield all six raw bytes. For
// attribute 9, 0x10 | 0x27 << 8 is 0x2710 = 10000, and adding 1 << 32 gives 4294977296. Attribute
// 197 with every raw bit set gives 2^48 - 1 = 281474976710655.
TEST(SmartRawValueParse, TemperaturesTakeOneByteOthersAll48Bits)
{
    struct Case {
        unsigned char id;
        unsigned long long raw;
        long long value;
        const char *text;
    } cases[] = {
        {9, 0x10 | (0x27ULL << 8) | (1ULL << 32), 4294977296LL, "4294977296"},
        {194, 38ULL | (20ULL << 16) | (45ULL << 32), 38, "38"},
        {190, 41ULL | (0xFFULL << 40), 41, "41"},
        {5, 2000, 2000, "2000"},
        {197, 0xFFFFFFFFFFFFULL, 281474976710655LL, "281474976710655"},
        {1, 0, 0, "0"},
    };
    for (const Case &c : cases) {
        SMART_ATTRIBUTE stAttr = Attr(c.id, c.raw);
        // The buffer is filled with "junk" beforehand, so a match proves that the call wrote the
        // text.
        char szText[SMART_RAW_TEXT_SIZE] = "junk";
        EXPECT_EQ(SmartAttribRawValueParse(szText, sizeof(szText), &stAttr), c.value) << "attribute " << int(c.id);
        EXPECT_STREQ(szText, c.text) << "attribute " << int(c.id);
    }
}

// Each call here fails with -1. A missing buffer or attribute is refused, and so is a 10-byte
// buffer, because 4294977296 has ten digits and needs an eleventh byte for the terminator.
TEST(SmartRawValueParse, RefusesMissingArgumentsAndShortBuffers)
{
    SMART_ATTRIBUTE stAttr = Attr(9, 4294977296ULL);
    char szText[SMART_RAW_TEXT_SIZE];
    EXPECT_EQ(SmartAttribRawValueParse(nullptr, 10, &stAttr), -1);
    EXPECT_EQ(SmartAttribRawValueParse(szText, sizeof(szText), nullptr), -1);
    EXPECT_EQ(SmartAttribRawValueParse(szText, 10, &stAttr), -1) << "ten digits need eleven bytes";
    EXPECT_TRUE(fixture::SyslogHas("Invalid input !"));
}

// The format first picks which bytes to join, and the attribute id then limits the width. With
// raw48, the bytes 0x11 to 0x66 give 0x665544332211. raw64 and hex64 add the reserved 0x77 above
// them. msec24hour32 puts current 0x88 and worst 0x99 below them. Attributes 3, 5 and 196 keep 16
// bits and attribute 9 keeps 32 bits. Attributes 194 and 190 give raw byte 0x11 whatever the
// format.
TEST(SmartRawValueFormat, ByteOrderOfTheFormatThenTheWidthOfTheAttribute)
{
    struct Case {
        unsigned char id;
        const char *format;
        long long value;
    } cases[] = {
        {1, "raw48", 0x665544332211LL},
        {1, "raw64", 0x77665544332211LL},
        {1, "hex64", 0x77665544332211LL},
        {1, "msec24hour32", 0x6655443322119988LL},
        {5, "raw48", 0x2211},
        {5, "raw64", 0x2211},
        {3, "whatever", 0x2211},
        {196, "hex64", 0x2211},
        {9, "raw48", 0x44332211},
        {9, "msec24hour32", 0x22119988},
        {194, "raw64", 0x11},
        {190, "msec24hour32", 0x11},
    };
    for (const Case &c : cases) {
        // Reserved, current and worst get the distinct bytes 0x77, 0x88 and 0x99, so each one can
        // be told apart in the result.
        SMART_ATTRIBUTE stAttr = Attr(c.id, kDistinctRaw, 0x77, 0x88, 0x99);
        char szText[SMART_RAW_TEXT_SIZE] = "junk";
        EXPECT_EQ(SmartAttribRawValueFormat(szText, sizeof(szText), &stAttr, c.format), c.value)
            << "attribute " << int(c.id) << " as " << c.format;
        // The text is always the decimal form of the returned number.
        EXPECT_EQ(std::string(szText), std::to_string(c.value)) << "attribute " << int(c.id) << " as " << c.format;
    }
}

// A null format returns 0 and empties the text. The raw48 call after it still gives 2000, so the
// null call changed nothing that later calls depend on.
TEST(SmartRawValueFormat, NullFormatGivesZero)
{
    SMART_ATTRIBUTE stAttr = Attr(5, 2000);
    char szText[SMART_RAW_TEXT_SIZE] = "junk";
    EXPECT_EQ(SmartAttribRawValueFormat(szText, sizeof(szText), &stAttr, nullptr), 0);
    EXPECT_STREQ(szText, "");
    EXPECT_EQ(SmartAttribRawValueFormat(szText, sizeof(szText), &stAttr, "raw48"), 2000);
}

// IDENTIFY strings are stored with the two bytes of each 16-bit word swapped, so every field is
// written here as readable text and swapped before the call. Leading and trailing blanks are
// trimmed, and a NUL ends the text. The size check uses the trimmed length: "  AB    " fits in 3
// bytes, while "ABCDEFGH" needs 9 bytes and so fails with 8.
TEST(AtaIdentifyString, SwapsBytePairsAndTrimsBlanks)
{
    struct Case {
        const char *what;
        std::string field; // as text, before the disk swaps it
        size_t cbOut;
        int ret;
        const char *text;
    } cases[] = {
        {"serial with blanks around", "   S1ABC23          ", SMART_SERIAL_TEXT_SIZE, 0, "S1ABC23"},
        {"firmware padded", "CC43    ", SMART_FIRMWARE_TEXT_SIZE, 0, "CC43"},
        {"full field", "ABCDEFGHIJKLMNOPQRST", SMART_SERIAL_TEXT_SIZE, 0, "ABCDEFGHIJKLMNOPQRST"},
        {"all blank", "        ", SMART_FIRMWARE_TEXT_SIZE, 0, ""},
        {"NUL padding ends it", std::string("AB\0\0\0\0\0\0", 8), SMART_FIRMWARE_TEXT_SIZE, 0, "AB"},
        {"does not fit", "ABCDEFGH", 8, -1, ""},
        {"trimmed text fits", "  AB    ", 3, 0, "AB"},
    };
    for (const Case &c : cases) {
        std::string stored = c.field;
        // Swaps each byte pair. With an odd length, the last byte stays where it is.
        for (size_t i = 0; i + 1 < stored.size(); i += 2) {
            std::swap(stored[i], stored[i + 1]);
        }
        char szOut[80] = "";
        int ret =
            AtaIdentifyStringGet(szOut, c.cbOut, reinterpret_cast<const unsigned char *>(stored.data()), stored.size());
        EXPECT_EQ(ret, c.ret) << c.what;
        // The output is compared only on success, because these cases make no promise about it
        // after a refusal.
        if (ret == 0) {
            EXPECT_STREQ(szOut, c.text) << c.what;
        }
    }
}

// A 64-byte field gives 64 characters, and a 65-byte field is refused. The array holds 66 bytes,
// so reading 65 of them stays inside it.
TEST(AtaIdentifyString, RefusesFieldsLongerThan64Bytes)
{
    unsigned char field[66];
    memset(field, 'A', sizeof(field));
    char szOut[80];
    EXPECT_EQ(AtaIdentifyStringGet(szOut, sizeof(szOut), field, 64), 0);
    EXPECT_EQ(strlen(szOut), 64u);
    EXPECT_EQ(AtaIdentifyStringGet(szOut, sizeof(szOut), field, 65), -1);
    EXPECT_EQ(AtaIdentifyStringGet(nullptr, sizeof(szOut), field, 8), -1);
    EXPECT_EQ(AtaIdentifyStringGet(szOut, sizeof(szOut), nullptr, 8), -1);
}

// The checksum is the sum of all 512 bytes, modulo 256. Adding 0x02 to 0xFF gives 0x101, which
// leaves 0x01.
TEST(SmartSectorChecksum, IsTheByteSumModulo256)
{
    unsigned char sector[SMART_PAGE_SIZE] = {};
    EXPECT_EQ(SmartSectorChecksum(sector), 0);
    sector[7] = 0xFF;
    EXPECT_EQ(SmartSectorChecksum(sector), 0xFF);
    sector[511] = 0x02;
    EXPECT_EQ(SmartSectorChecksum(sector), 0x01);

    // The fixture seals the IDENTIFY page so that its bytes sum to 0. Adding 1 to any one byte
    // then makes the sum 1.
    std::string page = fixture::IdentifyPage("S1ABC23", "CC43", "QV1000DM003");
    EXPECT_EQ(SmartSectorChecksum(page.data()), 0) << "a sealed IDENTIFY page sums to 0";
    page[100] = static_cast<char>(page[100] + 1);
    EXPECT_EQ(SmartSectorChecksum(page.data()), 1);
}
