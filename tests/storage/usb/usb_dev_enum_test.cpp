// Listing the hot-plug device tables by kind: the buffer layout (pointers
// from the start, names from the end), the sizing call, a buffer too small,
// and which names each kind takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_usb.h"

namespace
{

std::vector<std::string> Names(const std::vector<char> &buf, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const char *sz;
        memcpy(&sz, buf.data() + i * sizeof(char *), sizeof(char *));
        EXPECT_GE(sz, buf.data());
        EXPECT_LT(sz, buf.data() + buf.size());
        names.emplace_back(sz);
    }
    return names;
}

// Lists with a sizing call and a filling call of exactly the size needed.
std::vector<std::string> List(int kinds)
{
    int cbNeeded = -1;
    int count = QORVUSBDevEnum(kinds, nullptr, 0, &cbNeeded);
    EXPECT_GE(count, 0) << "sizing call of kinds " << kinds;
    // The vector adds one zeroed byte past the size it reports. The filling call is given only
    // cbNeeded, so a write past that size would turn this guard byte non-zero.
    std::vector<char> buf(static_cast<size_t>(cbNeeded) + 1);
    int cbAgain = -1;
    // The filling call must report the same count and the same size as the sizing call made just
    // before it.
    int filled = QORVUSBDevEnum(kinds, buf.data(), cbNeeded, &cbAgain);
    EXPECT_EQ(filled, count) << "filling call of kinds " << kinds;
    EXPECT_EQ(cbAgain, cbNeeded);
    EXPECT_EQ(buf[static_cast<size_t>(cbNeeded)], 0) << "nothing past the size given is written";
    // When nothing is listed there are no pointer slots, so the buffer is not read at all.
    return filled > 0 ? Names(buf, filled) : std::vector<std::string>();
}

void LayOutTables()
{
    // sdq, sdr and sdt get disk nodes, while usb1 and hd get none. The disk and eSATA lists below
    // must leave out the names without a node.
    fixture::AddDisk(fixture::UsbDisk("sdq"));
    fixture::AddDisk(fixture::UsbDisk("sdr"));
    fixture::AddDisk(fixture::UsbDisk("sdt"));
    // usb1's node is gone; lp0 and ip0 have none and need none.
    fixture::WriteFile("/tmp/usbtab", "sdq=/devices/usb1/1-1/1/2\n"
                                      "usb1=/devices/usb1/1-2/1/3\n"
                                      "lp0=/devices/usb1/1-3/1/4\n"
                                      "ip0=/devices/usb1/1-4/1/5\n"
                                      "x\n"
                                      "sdr=/devices/usb2/2-1/2/2\n");
    // The eSATA table holds bare names, one per line, with no '=' and no path. Of its two names,
    // only sdt is expected in any list.
    fixture::WriteFile("/tmp/satatab", "sdt\nhd\n");
}

} // namespace

TEST(UsbDevEnum, ListsEachKindOfTheTables)
{
    LayOutTables();
    struct Case {
        int kinds;
        std::vector<std::string> names;
    } cases[] = {
        {QORV_USB_KIND_DISK, {"sdq", "sdr"}},
        {QORV_USB_KIND_PRINTER, {"lp0"}},
        {QORV_USB_KIND_IP, {"ip0"}},
        {QORV_USB_KIND_DISK | QORV_USB_KIND_PRINTER, {"sdq", "lp0", "sdr"}},
        {QORV_USB_KIND_DISK | QORV_USB_KIND_IP, {"sdq", "ip0", "sdr"}},
        {QORV_USB_KIND_SATA, {"sdt"}},
        // both sides at once read the eSATA table only
        {QORV_USB_KIND_SATA | QORV_USB_KIND_DISK, {"sdt"}},
    };
    // Mixed kinds come back in table order, not grouped by kind: DISK|PRINTER gives sdq, lp0, sdr.
    // The line "x" appears in no list.
    for (const Case &c : cases) {
        EXPECT_EQ(List(c.kinds), c.names) << "kinds " << c.kinds;
    }
}

TEST(UsbDevEnum, SizeNeededCountsPointerSlotsOfThisMachine)
{
    LayOutTables();
    int cbNeeded = 0;
    EXPECT_EQ(QORVUSBDevEnum(QORV_USB_KIND_DISK, nullptr, 0, &cbNeeded), 2);
    // Each name costs its characters, its NUL and one pointer slot. With 8-byte pointers that is 2
    // * (3 + 1 + 8) = 24 bytes.
    EXPECT_EQ(cbNeeded, static_cast<int>(2 * (3 + 1 + sizeof(char *))));
}

TEST(UsbDevEnum, BufferOneByteShortFailsAndTellsTheSize)
{
    LayOutTables();
    int cbNeeded = 0;
    ASSERT_EQ(QORVUSBDevEnum(QORV_USB_KIND_DISK, nullptr, 0, &cbNeeded), 2);
    std::vector<char> buf(static_cast<size_t>(cbNeeded));
    int cbShort = -1;
    // One byte short, the call fails with -1 and ERR_BUFFER_SIZE. It still reports the full size
    // through its last argument, so a caller can retry with a buffer that fits.
    EXPECT_EQ(QORVUSBDevEnum(QORV_USB_KIND_DISK, buf.data(), cbNeeded - 1, &cbShort), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BUFFER_SIZE);
    EXPECT_EQ(cbShort, cbNeeded);
    EXPECT_TRUE(fixture::SyslogHas("not enough memory"));
}

TEST(UsbDevEnum, MissingTableListsNothingAndBadArgumentsAreRefused)
{
    // With both tables gone, either kind lists nothing: the count is 0 and the needed size is 0,
    // and neither is an error.
    fixture::RemoveTree("/tmp/usbtab");
    fixture::RemoveTree("/tmp/satatab");
    int cbNeeded = -1;
    EXPECT_EQ(QORVUSBDevEnum(QORV_USB_KIND_DISK, nullptr, 0, &cbNeeded), 0);
    EXPECT_EQ(cbNeeded, 0);
    EXPECT_EQ(QORVUSBDevEnum(QORV_USB_KIND_SATA, nullptr, 0, &cbNeeded), 0);
    char buf[64];
    struct Case {
        int kinds;
        char *buf;
        int cb;
        int *pcb;
    } cases[] = {
        {QORV_USB_KIND_DISK, nullptr, 10, &cbNeeded},
        {QORV_USB_KIND_DISK, buf, sizeof(buf), nullptr},
        {QORV_USB_KIND_OTHER, buf, sizeof(buf), &cbNeeded},
        {0, buf, sizeof(buf), &cbNeeded},
    };
    // Each case must be refused with ERR_BAD_PARAMETER: a null buffer with a non-zero size, no
    // place to report the size, the OTHER kind, and no kind at all.
    for (const Case &c : cases) {
        EXPECT_EQ(QORVUSBDevEnum(c.kinds, c.buf, c.cb, c.pcb), -1) << "kinds " << c.kinds;
        EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    }
}
