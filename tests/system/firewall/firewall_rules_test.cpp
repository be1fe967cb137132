// Taking a built-in service out of the firewall rule files: "SYS:" lists
// lose the service, a rule left without a service goes, everything else of
// the files stays.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qorv_firewall.h"

namespace
{

// Every test rebuilds this folder empty, so rule files left by an earlier test never join the
// walk.
const std::string kDir = "/etc/firewall";

// The rule folder is removed and then made again, so the function under test always starts from a
// folder that exists and holds no files.
void LayOutFirewallUnit()
{
    fixture::LayOut(fixture::Appliance());
    fixture::RemoveTree(kDir);
    fixture::MakeDirs(kDir);
}

// Expected result, section by section. RULE1 "SYS:ftp,ssh" becomes "SYS:ssh". RULE2 listed only
// ftp, so the whole section goes, policy line included. RULE4 keeps ftpd, so only whole list items
// match. GLOBAL is kept even though it names ftp. RULE3 uses numbers, RULE6 has no "SYS:" prefix
// and RULE7 has no ports line, so all three stay byte for byte.
TEST(FirewallServRemove, EditsTheSysListsOfRuleSections)
{
    LayOutFirewallUnit();
    fixture::WriteFile(kDir + "/eth0.conf", "[GLOBAL]\n"
                                            "ports=SYS:ftp\n"
                                            "[RULE1]\n"
                                            "ports=SYS:ftp,ssh\n"
                                            "policy=allow\n"
                                            "[RULE2]\n"
                                            "ports=SYS:ftp\n"
                                            "policy=deny\n"
                                            "[RULE3]\n"
                                            "ports=21,22\n"
                                            "[RULE4]\n"
                                            "ports=SYS:ssh,ftpd,ftp,smb\n"
                                            "[RULE5]\n"
                                            "ports=SYS:ssh\n"
                                            "[RULE6]\n"
                                            "ports=ftp\n"
                                            "[RULE7]\n"
                                            "policy=allow\n");
    // The empty items next to ftp go with it, so "SYS:,ftp,,afp" is expected back as "SYS:afp".
    fixture::WriteFile(kDir + "/bond0.conf", "[RULE1]\n"
                                             "ports=SYS:,ftp,,afp\n");
    ASSERT_EQ(QORVFirewallServRemoveRec("ftp"), 0);
    EXPECT_EQ(fixture::ReadFile(kDir + "/eth0.conf"), "[GLOBAL]\n"
                                                      "ports=SYS:ftp\n"
                                                      "[RULE1]\n"
                                                      "ports=SYS:ssh\n"
                                                      "policy=allow\n"
                                                      "[RULE3]\n"
                                                      "ports=21,22\n"
                                                      "[RULE4]\n"
                                                      "ports=SYS:ssh,ftpd,smb\n"
                                                      "[RULE5]\n"
                                                      "ports=SYS:ssh\n"
                                                      "[RULE6]\n"
                                                      "ports=ftp\n"
                                                      "[RULE7]\n"
                                                      "policy=allow\n");
    EXPECT_EQ(fixture::ReadFile(kDir + "/bond0.conf"), "[RULE1]\n"
                                                       "ports=SYS:afp\n");
}

TEST(FirewallServRemove, AServiceInNoRuleChangesNothing)
{
    LayOutFirewallUnit();
    // RULE2 holds an empty "SYS:" list. The call still returns 0 and leaves the file unchanged,
    // and the syslog check below shows that the empty list was only logged.
    const std::string rules = "[RULE1]\nports=SYS:ssh,smb\n[RULE2]\nports=SYS:\n";
    fixture::WriteFile(kDir + "/eth0.conf", rules);
    ASSERT_EQ(QORVFirewallServRemoveRec("ftp"), 0);
    EXPECT_EQ(fixture::ReadFile(kDir + "/eth0.conf"), rules);
    EXPECT_TRUE(fixture::SyslogHas("failed to strtok [SYS:]"));
}

TEST(FirewallServRemove, AnEmptyOrMissingFolderAndANullServiceFail)
{
    LayOutFirewallUnit();
    // With the folder present but empty, the call already returns -1; the missing folder after it
    // does the same.
    EXPECT_EQ(QORVFirewallServRemoveRec("ftp"), -1);
    fixture::RemoveTree(kDir);
    EXPECT_EQ(QORVFirewallServRemoveRec("ftp"), -1);
    // The error state is cleared first, so the code read after the null call can only have been
    // set by that call.
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QORVFirewallServRemoveRec(nullptr), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
}

// a.conf, b.conf and c.conf are visited in name order. a.conf is edited. b.conf has no sections,
// so the call returns -1 and stops there. c.conf is never reached and still lists ftp.
TEST(FirewallServRemove, AFileWithoutSectionsStopsTheWalkAfterTheFilesBefore)
{
    LayOutFirewallUnit();
    fixture::WriteFile(kDir + "/a.conf", "[RULE1]\nports=SYS:ftp,ssh\n");
    fixture::WriteFile(kDir + "/b.conf", "no sections here\n");
    fixture::WriteFile(kDir + "/c.conf", "[RULE1]\nports=SYS:ftp,ssh\n");
    EXPECT_EQ(QORVFirewallServRemoveRec("ftp"), -1);
    EXPECT_EQ(fixture::ReadFile(kDir + "/a.conf"), "[RULE1]\nports=SYS:ssh\n") << "files are done in name order";
    EXPECT_EQ(fixture::ReadFile(kDir + "/c.conf"), "[RULE1]\nports=SYS:ftp,ssh\n");
    EXPECT_TRUE(fixture::SyslogHas("No sections in firewall configure file!"));
}
} // namespace
