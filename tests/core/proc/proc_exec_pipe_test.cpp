// Running a tool with input on its standard input and its answer gathered:
// both directions at once, a tool that reads nothing, an answer too big
// for its buffer, and the clean child.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_proc.h"

namespace
{

int RunPiped(std::vector<std::string> args, const std::string &input, std::string *pOut, size_t cbOut = 1 << 22)
{
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::string buf(cbOut, '\0');
    int ret = QLIBCProcExecPipe(argv[0], argv.data(), input.data(), input.size(), buf.data(), buf.size());
    *pOut = buf.c_str();
    return ret;
}

TEST(ProcExecPipe, InputGoesInAndTheAnswerComesBack)
{
    fixture::LayOut(fixture::Appliance());
    std::string out;
    EXPECT_EQ(RunPiped({"/bin/cat"}, "one line\nsecret & more\n", &out), 0);
    EXPECT_EQ(out, "one line\nsecret & more\n");

    // More than either pipe holds, in both directions at once.
    std::string big;
    for (int i = 0; i < 200000; ++i) {
        big += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(RunPiped({"/bin/cat"}, big, &out), 0);
    EXPECT_EQ(out, big);
    EXPECT_EQ(RunPiped({"/bin/sh", "-c", "read x; echo \"$x\"; exit 3"}, "first\nsecond\n", &out), 3);
    EXPECT_EQ(out, "first\n");
}

TEST(ProcExecPipe, AnAnswerTooBigForTheBufferIsRefusedNotCut)
{
    fixture::LayOut(fixture::Appliance());
    std::string big;
    for (int i = 0; i < 200000; ++i) {
        big += "line " + std::to_string(i) + "\n";
    }
    struct Case {
        std::string input;
        size_t cbOut;
        int ret;
        const char *szOut;
    } rgCase[] = {
        {"0123456789", 11, 0, "0123456789"}, // exactly fits with its terminator
        {"0123456789", 10, -1, ""},
        {big, 11, -1, ""}, // read to its end all the same: the tool is not left blocked
        {big, big.size(), -1, ""},
    };
    for (const Case &c : rgCase) {
        std::string out = "stale";
        QLIBCErrSet(0, nullptr, 0);
        EXPECT_EQ(RunPiped({"/bin/cat"}, c.input, &out, c.cbOut), c.ret) << c.cbOut;
        EXPECT_EQ(out, c.szOut) << c.cbOut;
        EXPECT_EQ(QLIBCErrGet(), c.ret == 0 ? 0 : 0x0100) << c.cbOut;
    }
}

TEST(ProcExecPipe, AToolThatReadsNothingOrCannotStart)
{
    fixture::LayOut(fixture::Appliance());
    std::string out;
    EXPECT_EQ(RunPiped({"/bin/true"}, std::string(1 << 20, 'x'), &out), 0) << "no SIGPIPE for the caller";
    EXPECT_EQ(RunPiped({"/bin/no-such-tool"}, "x", &out), 255);
    EXPECT_EQ(RunPiped({"/usr/bin/env"}, "", &out), 0);
    EXPECT_EQ(out.rfind("PATH=", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "only PATH is passed on: " << out;

    char *argv[] = {const_cast<char *>("/bin/cat"), nullptr};
    QLIBCErrSet(0, nullptr, 0);
    EXPECT_EQ(QLIBCProcExecPipe(nullptr, argv, "", 0, nullptr, 0), -1);
    EXPECT_EQ(QLIBCErrGet(), 0x0D00);
    EXPECT_EQ(QLIBCProcExecPipe("/bin/cat", argv, nullptr, 3, nullptr, 0), -1);
    EXPECT_EQ(QLIBCProcExecPipe("/bin/cat", argv, "abc", 3, nullptr, 0), 0) << "an answer nobody wants";
}

} // namespace
