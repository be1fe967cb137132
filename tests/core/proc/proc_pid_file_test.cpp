// Pid files and signals by pid file, the existence tests of processes and
// kernel modules, and the shell escaping of an argument.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "qlib_err.h"
#include "qlib_proc.h"

namespace
{

// Each test writes or removes this file before using it.
const char *kPidFile = "/var/run/test.pid";

// A child that waits to be signalled; its pid.
pid_t SleepingChild()
{
    pid_t pid = fork();
    if (pid == 0) {
        // The child blocks here until a signal ends it.
        pause();
        _exit(0);
    }
    return pid;
}

// The pid of a process that has ended and been collected.
pid_t EndedPid()
{
    pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    // Collected before returning, so the id names no process while the test runs.
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ProcPidFile, WriteThenReadGivesTheCallersId)
{
    ASSERT_EQ(QLIBCProcPidFileWrite(kPidFile), 0);
    // The file holds the caller's pid followed by a newline.
    EXPECT_EQ(fixture::ReadFile(kPidFile), std::to_string(getpid()) + "\n");
    EXPECT_EQ(QLIBCProcPidFileRead(kPidFile), getpid());
    EXPECT_EQ(QLIBCProcAliveByPidFile(kPidFile), 1);

    EXPECT_EQ(QLIBCProcPidFileWrite(nullptr), -1);
    EXPECT_EQ(QLIBCProcPidFileWrite("/tmp/no/such/folder/x.pid"), -1);
    // /dev/full refuses every write with ENOSPC, so the write must be reported as failed.
    EXPECT_EQ(QLIBCProcPidFileWrite("/dev/full"), -1) << "a pid file that could not be written counts as written";
}

TEST(ProcPidFile, WhatAPidFileCanHold)
{
    struct Case {
        const char *content; // null: no file
        // Leading blanks are skipped and digits are read up to the first other byte (12abc gives
        // 12). No digits, a negative or a value past the pid range gives 0, and a missing file
        // gives -1.
        int read;            // QLIBCProcPidFileRead
    } cases[] = {
        {"1234\n", 1234}, {"  77", 77}, {"12abc\n", 12},     {"abc\n", 0},
        {"", 0},          {"-1\n", 0},  {"4294967295\n", 0}, {"99999999999999999999\n", 0},
        {nullptr, -1},
    };
    for (const Case &c : cases) {
        if (c.content) {
            fixture::WriteFile(kPidFile, c.content);
        } else {
            unlink(kPidFile);
        }
        SCOPED_TRACE(std::string("pid file [") + (c.content ? c.content : "(none)") + "]");
        EXPECT_EQ(QLIBCProcPidFileRead(kPidFile), c.read);
        // Covers both 0 and -1.
        if (c.read <= 0) {
            // No id: no process is named, and none may be signalled.
            EXPECT_EQ(QLIBCProcAliveByPidFile(kPidFile), 0);
            QLIBCErrSetCode(0);
            EXPECT_EQ(QLIBCProcSignalByPidFile(kPidFile, 0), -1);
            // No signal is sent. The result is ERR_OPEN even when the file exists but holds no
            // usable id.
            EXPECT_EQ(QLIBCErrGet(), ERR_OPEN);
        }
    }
    EXPECT_EQ(QLIBCProcPidFileRead(nullptr), -1);
}

TEST(ProcPidFile, SignalReachesTheNamedProcess)
{
    pid_t child = SleepingChild();
    fixture::WriteFile(kPidFile, std::to_string(child) + "\n");
    EXPECT_EQ(QLIBCProcAliveByPidFile(kPidFile), 1);
    // SIGTERM ends the paused child, which then is collected below.
    ASSERT_EQ(QLIBCProcSignalByPidFile(kPidFile, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    // The collected child's pid names no process now, so the signal fails with ERR_SIGNAL.
    EXPECT_EQ(QLIBCProcAliveByPidFile(kPidFile), 0);
    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCProcSignalByPidFile(kPidFile, SIGTERM), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_SIGNAL);

    QLIBCErrSetCode(0);
    EXPECT_EQ(QLIBCProcSignalByPidFile(nullptr, SIGTERM), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
    QLIBCErrSetCode(0);
    // A negative signal number is refused with ERR_BAD_PARAMETER.
    EXPECT_EQ(QLIBCProcSignalByPidFile(kPidFile, -1), -1);
    EXPECT_EQ(QLIBCErrGet(), ERR_BAD_PARAMETER);
}

TEST(ProcPidFile, AliveNamesOneExistingProcess)
{
    EXPECT_EQ(QLIBCProcAlive(getpid()), 1);
    EXPECT_EQ(QLIBCProcAlive(1), 1);
    EXPECT_EQ(QLIBCProcAlive(EndedPid()), 0);
    // 0 and negative ids would name process groups.
    EXPECT_EQ(QLIBCProcAlive(0), 0);
    EXPECT_EQ(QLIBCProcAlive(-1), 0);
}

TEST(ProcModule, ALoadedModuleHasAFolderUnderSysModule)
{
    // The test builds /sys/module itself, so the outcome does not depend on the machine's modules.
    fixture::MakeDirs("/sys/module/nfsd");
    fixture::WriteFile("/sys/module/notadir", "");
    struct Case {
        const char *name;
        int ret;
        // A missing folder is a plain 0 with no error code. A file in the way gives ERR_NOT_DIR,
        // and a path through a file fails with ERR_STAT.
        int code;
    } cases[] = {
        {"nfsd", 1, 0},
        {"usb_storage", 0, 0},
        {"notadir", -1, ERR_NOT_DIR},
        {"notadir/x", -1, ERR_STAT},
        {"", -1, ERR_BAD_PARAMETER},
        {nullptr, -1, ERR_BAD_PARAMETER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        QLIBCErrSetCode(0);
        EXPECT_EQ(QLIBCProcModuleIsLoad(c.name), c.ret);
        EXPECT_EQ(QLIBCErrGet(), c.code);
    }
}

TEST(ProcArgEscape, EveryByteGetsABackslash)
{
    struct Case {
        const char *text;
        size_t cbBuf;
        // Each byte becomes a backslash plus the byte, so n bytes need 2n+1 with the terminator;
        // "ab" needs 5. With less room the output keeps only the whole pairs that fit: 4 or 3
        // bytes keep \a, and 2 keep nothing.
        int ret;
        const char *out;
    } cases[] = {
        {"ab", 5, 0, "\\a\\b"}, {"ab", 4, -1, "\\a"}, {"ab", 3, -1, "\\a"},
        {"ab", 2, -1, ""},      {"", 1, 0, ""},       {"a b'$(x)", 64, 0, "\\a\\ \\b\\'\\$\\(\\x\\)"},
    };
    for (const Case &c : cases) {
        char szBuf[80];
        // Filled with z so that any byte written at szBuf[cbBuf] shows.
        memset(szBuf, 'z', sizeof(szBuf));
        SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.cbBuf) + " bytes");
        EXPECT_EQ(QLIBCProcArgEscape(c.text, szBuf, c.cbBuf), c.ret);
        EXPECT_STREQ(szBuf, c.out);
        EXPECT_EQ(szBuf[c.cbBuf], 'z') << "written beyond the buffer";
    }
    char szBuf[8];
    EXPECT_EQ(QLIBCProcArgEscape(nullptr, szBuf, sizeof(szBuf)), -1);
    EXPECT_EQ(QLIBCProcArgEscape("a", nullptr, 8), -1);
    // A zero-sized buffer is refused.
    EXPECT_EQ(QLIBCProcArgEscape("a", szBuf, 0), -1);
}

TEST(ProcArgEscape, TheShellSeesOneWord)
{
    // Quotes, a substitution, backticks, a separator, a pipe and a glob, all of which the shell
    // would act on if they were not escaped.
    const char *text = "it's a $(dangerous) `word`; rm -rf /tmp/x | *";
    char szEscaped[256];
    ASSERT_EQ(QLIBCProcArgEscape(text, szEscaped, sizeof(szEscaped)), 0);
    // printf '%s' prints the word exactly, with no newline added, so the file must equal text byte
    // for byte.
    std::string cmd = std::string("printf '%s' ") + szEscaped + " > /tmp/word";
    ASSERT_EQ(QLIBCProcSystem(cmd.c_str()), 0);
    EXPECT_EQ(fixture::ReadFile("/tmp/word"), text);
}

} // namespace
