// Appliance system calls on a kernel that lacks them.
#include <gtest/gtest.h>

#include <cerrno>

#include "fixture.h"
#include "platform.h"

TEST(SyscallEmulation, WithoutAnAnswerTheKernelsEnosysStands)
{
    errno = 0;
    // With no answer set, the kernel's ENOSYS stands and the call is not recorded.
    EXPECT_EQ(PLATSyscall(PLAT_SYS_MTD_BUFFER, 1), -1);
    EXPECT_EQ(errno, ENOSYS);
    EXPECT_TRUE(fixture::SyscallCalls(PLAT_SYS_MTD_BUFFER).empty());
}

TEST(SyscallEmulation, AnswersPerFirstArgumentAndRecordsCalls)
{
    // Answers are keyed by the first argument. The first argument 7 has no answer, so that call
    // gets ENOSYS yet is still recorded. Each record lists three arguments, with the ones not
    // passed as 0.
    fixture::SyscallAnswer(PLAT_SYS_MTD_BUFFER, 1, 0);
    fixture::SyscallAnswer(PLAT_SYS_MTD_BUFFER, 0, ENOMEM);
    EXPECT_EQ(PLATSyscall(PLAT_SYS_MTD_BUFFER, 1), 0);
    errno = 0;
    EXPECT_EQ(PLATSyscall(PLAT_SYS_MTD_BUFFER, 0), -1);
    EXPECT_EQ(errno, ENOMEM);
    errno = 0;
    EXPECT_EQ(PLATSyscall(PLAT_SYS_MTD_BUFFER, 7), -1);
    EXPECT_EQ(errno, ENOSYS);
    EXPECT_EQ(fixture::SyscallCalls(PLAT_SYS_MTD_BUFFER), (std::vector<std::string>{"1 0 0", "0 0 0", "7 0 0"}));
}

TEST(SyscallEmulation, WildcardAnswer)
{
    // A first argument of -1 sets an answer that matches any first argument, here 42.
    fixture::SyscallAnswer(PLAT_SYS_SHARE_PREPARE, -1, EPERM);
    errno = 0;
    EXPECT_EQ(PLATSyscall(PLAT_SYS_SHARE_PREPARE, 42, 1), -1);
    EXPECT_EQ(errno, EPERM);
}
