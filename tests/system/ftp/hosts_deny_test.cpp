// The addresses "/etc/hosts.deny" denies: listing the IPv4 ones and removing
// the lines of given addresses, leaving everything else byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "ftp_lists.h"
#include "qlib_err.h"
#include "qorv_ftp.h"

namespace
{

const char *kDeny = "/etc/hosts.deny";
// The work file beside the deny file; the tests check that a call leaves no such file behind,
// whether it failed, changed nothing or rewrote the deny file.
const char *kDenyTmp = "/etc/hosts.deny.tmp";

const std::string kDenyFile = "# /etc/hosts.deny: denied hosts\n"
                              "ALL: 192.168.1.7\n"
                              "sshd : 10.0.0.5 : DENY\n"
                              "ALL: [fe80::1]\n"
                              "ALL: ::ffff:10.0.0.6\n"
                              "ALL: badhost.example.com\n"
                              "ALL:\"172.16.0.9\"\n"
                              "   # ALL: 10.9.9.9\n"
                              "ALL: 127.0.0.1\n"
                              "\n"
                              "ALL: 192.168.1.7 \n"
                              "ALL: 0.0.0.0\n"
                              "ALL: 8.8.8.8";

TEST(HostsDeny, ListsOnlyUsableIPv4Addresses)
{
    fixture::LayOut(fixture::Appliance());
    fixture::WriteFile(kDeny, kDenyFile);
    List ips({"1.2.3.4"});
    // Found addresses are appended after the entry already in the list, and duplicates stay. The
    // result, 6, is the list's length afterwards: one old entry plus five found.
    ASSERT_EQ(ConnSecurityDenyIPEnum(&ips.p), 6);
    EXPECT_EQ(ips.Items(),
              (std::vector<std::string>{"1.2.3.4", "192.168.1.7", "10.0.0.5", "172.16.0.9", "192.168.1.7", "8.8.8.8"}));
}

TEST(HostsDeny, AMissingFileOrListFails)
{
    fixture::LayOut(fixture::Appliance());
    unlink(kDeny);
    List ips;
    EXPECT_EQ(ConnSecurityDenyIPEnum(&ips.p), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0900);
    EXPECT_EQ(ConnSecurityDenyIPEnum(nullptr), -1);
    // Deleting from a missing file fails with the same code as listing it.
    EXPECT_EQ(ConnSecurityDenyIPDelete(ips.p), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0900);
    EXPECT_FALSE(fixture::Exists(kDenyTmp));
    EXPECT_EQ(ConnSecurityDenyIPDelete(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

TEST(HostsDeny, RemovesEveryLineOfTheAddressesAndKeepsTheRest)
{
    fixture::LayOut(fixture::Appliance());
    fixture::WriteFile(kDeny, kDenyFile, 0644);
    struct stat before = {};
    ASSERT_EQ(stat(kDeny, &before), 0);
    List ips({"192.168.1.7", "8.8.8.8", "10.9.9.9", "fe80::1"});
    ASSERT_EQ(ConnSecurityDenyIPDelete(ips.p), 3);
    EXPECT_EQ(fixture::ReadFile(kDeny), "# /etc/hosts.deny: denied hosts\n"
                                        "sshd : 10.0.0.5 : DENY\n"
                                        "ALL: [fe80::1]\n"
                                        "ALL: ::ffff:10.0.0.6\n"
                                        "ALL: badhost.example.com\n"
                                        "ALL:\"172.16.0.9\"\n"
                                        "   # ALL: 10.9.9.9\n"
                                        "ALL: 127.0.0.1\n"
                                        "\n"
                                        "ALL: 0.0.0.0\n");
    struct stat after = {};
    ASSERT_EQ(stat(kDeny, &after), 0);
    // The rewritten file keeps the deny file's mode, 0644.
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_FALSE(fixture::Exists(kDenyTmp));
}

TEST(HostsDeny, RemovingAnAddressThatIsNotDeniedLeavesTheFileAndNoWorkFile)
{
    fixture::LayOut(fixture::Appliance());
    fixture::WriteFile(kDeny, kDenyFile);
    struct stat before = {};
    ASSERT_EQ(stat(kDeny, &before), 0);
    List ips({"10.1.1.1", "badhost.example"});
    EXPECT_EQ(ConnSecurityDenyIPDelete(ips.p), 0);
    EXPECT_EQ(fixture::ReadFile(kDeny), kDenyFile);
    struct stat after = {};
    ASSERT_EQ(stat(kDeny, &after), 0);
    // The inode is the same: with nothing to remove, the file is not replaced. A partial host name
    // such as badhost.example does not match badhost.example.com.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(fixture::Exists(kDenyTmp));
}

TEST(HostsDeny, ALongLineIsKeptWhole)
{
    fixture::LayOut(fixture::Appliance());
    // Longer than any line buffer: no piece of it may be read as a line.
    std::string longLine = "ALL: 10.0.0.1, " + std::string(3000, 'x') + " : sshd: 10.0.0.2\n";
    fixture::WriteFile(kDeny, longLine + "ALL: 10.0.0.2\n");
    List ips({"10.0.0.2"});
    // The result of 1 shows that the address at the long line's end, after 3000 bytes, was not
    // taken for a line of its own.
    EXPECT_EQ(ConnSecurityDenyIPDelete(ips.p), 1);
    EXPECT_EQ(fixture::ReadFile(kDeny), longLine);
}

} // namespace
