// Dotted IPv4 texts: splitting into four numbers in the base each prefix
// gives, where a text breaks, and which addresses a host may use.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "qlib_err.h"
#include "qorv_net.h"

namespace
{

struct SepCase {
    const char *szIP;
    int parts;                 // what QORVNetSepIP returns
    std::array<int, 4> values; // the parts stored up to the break
};

} // namespace

TEST(NetSepIP, CountsCompletePartsAndStoresEachAsRead)
{
    const SepCase cases[] = {
        {"10.0.0.1", 4, {10, 0, 0, 1}},
        {"192.168.001.010", 4, {192, 168, 1, 8}}, // leading 0: octal
        {"0x0A.0X0b.255.0", 4, {10, 11, 255, 0}}, // 0x / 0X: hexadecimal
        {"1.2.3", 2, {1, 2, 3, 0}},               // the third part ends without '.'
        {"1.2.3.4 ", 3, {1, 2, 3, 4}},            // the fourth must end the text
        {"1.2.3.4.5", 3, {1, 2, 3, 4}},
        {"", 0, {0, 0, 0, 0}},
        {"1..3.4", 1, {1, 0, 0, 0}}, // an empty part is no zero
        {"1.2.3.", 3, {1, 2, 3, 0}},
        {"08.1.1.1", 0, {0, 0, 0, 0}}, // 8 is no octal digit
    };
    for (const SepCase &c : cases) {
        std::array<int, 4> values = {0, 0, 0, 0};
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetSepIP(c.szIP, values.data()), c.parts) << "\"" << c.szIP << "\"";
        EXPECT_EQ(values, c.values) << "\"" << c.szIP << "\"";
        EXPECT_EQ(QLIBCErrGet(), c.parts == 4 ? 0 : ERR_BAD_IPV4) << "\"" << c.szIP << "\"";
    }
}

TEST(NetSepIP, LongTextIsReadWholeAndHugePartsStayOutOfRange)
{
    // Past 31 characters the text still counts: its last part is 4, not
    // the 0 its first 31 characters would give.
    std::string szLong = "1.2.3." + std::string(40, '0') + "4";
    std::array<int, 4> values = {0, 0, 0, 0};
    EXPECT_EQ(QORVNetSepIP(szLong.c_str(), values.data()), 4);
    EXPECT_EQ(values[3], 4);
    // 4294967306 is 10 modulo 2^32: it must not pass as the part 10.
    EXPECT_EQ(QORVNetSepIP("4294967306.0.0.1", values.data()), 4);
    EXPECT_GT(values[0], 255);
}

TEST(NetIsIPAddr, UsableUnicastAddresses)
{
    const struct {
        const char *szIP;
        int usable;
    } cases[] = {
        {"10.0.0.1", 1}, {"223.255.255.255", 1}, {"010.0.0.1", 1}, // 010 reads as 8
        {"1.0.0.0", 1},  {"127.0.0.1", 0},       {"0.1.2.3", 0},   {"224.0.0.1", 0},        {"1.2.3.256", 0},
        {"1.-2.3.4", 0}, {"1.2.3", 0},           {"a.b.c.d", 0},   {"4294967306.0.0.1", 0}, {"1..3.4", 0},
    };
    for (const auto &c : cases) {
        QLIBCErrSetCode(0);
        EXPECT_EQ(QORVNetIsIPAddr(c.szIP), c.usable) << "\"" << c.szIP << "\"";
        EXPECT_EQ(QLIBCErrGet(), c.usable ? 0 : ERR_BAD_IPV4) << "\"" << c.szIP << "\"";
    }
}
