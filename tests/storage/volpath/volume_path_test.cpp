// The volume path parser on every form of volume path and the forms it
// must refuse.
#include <gtest/gtest.h>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_volpath.h"

// An internal number must end the path or be followed by '/', while USB and eSATA numbers may be
// followed by anything. A missing number reads as 0 and leading zeros are dropped. 2147483647 is
// the largest number accepted; one more is refused.
TEST(VolumePath, ParsesATableOfPaths)
{
    struct Case {
        const char *path;
        int result;
        int number;
        int kind;
    } cases[] = {
        // internal volumes: the number ends the path or a component
        {"/volume1", 1, 1, QORV_VOLUME_INTERNAL},
        {"/volume1/photo", 1, 1, QORV_VOLUME_INTERNAL},
        {"/volume12/a/b", 1, 12, QORV_VOLUME_INTERNAL},
        {"/volume", 1, 0, QORV_VOLUME_INTERNAL},
        {"/volume/", 1, 0, QORV_VOLUME_INTERNAL},
        {"/volume007", 1, 7, QORV_VOLUME_INTERNAL},
        {"/volume2147483647", 1, 2147483647, QORV_VOLUME_INTERNAL},
        // the second internal kind
        {"/volumeX2", 1, 2, QORV_VOLUME_INTERNAL_X},
        {"/volumeX2/share", 1, 2, QORV_VOLUME_INTERNAL_X},
        {"/volumeX", 1, 0, QORV_VOLUME_INTERNAL_X},
        // USB and eSATA: the leading number, anything after it ignored
        {"/volumeUSB3/usbshare1-2", 1, 3, QORV_VOLUME_USB},
        {"/volumeUSB1", 1, 1, QORV_VOLUME_USB},
        {"/volumeUSB12abc", 1, 12, QORV_VOLUME_USB},
        {"/volumeUSB", 1, 0, QORV_VOLUME_USB},
        {"/volumeSATA1", 1, 1, QORV_VOLUME_SATA},
        {"/volumeSATA2/satashare", 1, 2, QORV_VOLUME_SATA},
        {"/volumeSATA4x", 1, 4, QORV_VOLUME_SATA},
        // trailing parts glued to an internal number
        {"/volume12b", 0, 0, 0},
        {"/volume1a/share", 0, 0, 0},
        {"/volume1 ", 0, 0, 0},
        {"/volumeX2b", 0, 0, 0},
        {"/volumeXY", 0, 0, 0},
        {"/volume-1", 0, 0, 0},
        {"/volumeusb1", 0, 0, 0},
        // numbers out of range
        {"/volume2147483648", 0, 0, 0},
        {"/volumeX99999999999999999999", 0, 0, 0},
        {"/volumeUSB4294967297", 0, 0, 0},
        {"/volumeSATA99999999999", 0, 0, 0},
        // no volume path at all
        {"/mnt", 0, 0, 0},
        {"", 0, 0, 0},
        {"volume1", 0, 0, 0},
        {"//volume1", 0, 0, 0},
        {"/volum", 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Both fields start at -5, which no successful parse produces, so a refused path that
        // writes to the record is caught.
        QORVVOLPATH volPath = {-5, -5};
        EXPECT_EQ(QORVVolumePathParse(c.path, &volPath), c.result) << "parsing [" << c.path << "]";
        // The result is 1 for a volume path, 0 for a path that is not one, and -1 only for null
        // arguments.
        if (c.result == 1) {
            EXPECT_EQ(volPath.nNumber, c.number) << "volume number of [" << c.path << "]";
            EXPECT_EQ(volPath.nKind, c.kind) << "volume kind of [" << c.path << "]";
        } else {
            EXPECT_EQ(volPath.nNumber, -5) << "[" << c.path << "] is no volume path: the record stays untouched";
            EXPECT_EQ(volPath.nKind, -5);
        }
    }
}

TEST(VolumePath, UnsupportedPathIsLoggedAtDebugPriority)
{
    QORVVOLPATH volPath;
    // A known error code is set first. An unsupported path returns 0 rather than failing, so it
    // must leave that code unchanged.
    QLIBCErrSet(ERR_NOT_FOUND, "mark.cpp", 1);
    EXPECT_EQ(QORVVolumePathParse("/mnt/usb", &volPath), 0);
    int line = 0;
    // Exactly one line must report the path. It must name the parser's source file and begin with
    // "debug ".
    for (const std::string &l : fixture::SyslogLines()) {
        if (l.find("NOT supported volume path: /mnt/usb") != std::string::npos) {
            ++line;
            EXPECT_NE(l.find("volume_path_parse.cpp:"), std::string::npos) << l;
            EXPECT_EQ(l.rfind("debug ", 0), 0u) << "logged at debug priority: " << l;
        }
    }
    EXPECT_EQ(line, 1);
    EXPECT_EQ(QLIBCErrGet(), ERR_NOT_FOUND) << "an unsupported path is no failure";
}

TEST(VolumePath, NullArgumentsAreBadParameters)
{
    QORVVOLPATH volPath;
    // The code is cleared before each call, so ERR_BAD_PARAMETER can only come from that call.
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVVolumePathParse(nullptr, &volPath), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QORVVolumePathParse("/volume1", nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}
