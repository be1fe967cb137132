// What the benchmark programs share to lay out their files and to run the
// reference tools they are measured against.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qlib_err.h"

extern char **environ;

// Set-up that fails leaves nothing worth measuring.
inline void Fail(const char *what)
{
    fprintf(stderr, "%s failed (qorverr=0x%04X): %s\n", what, QLIBCErrGet(), strerror(errno));
    exit(1);
}

inline void WriteFile(const char *szPath, const std::string &content, mode_t mode)
{
    FILE *fp = fopen(szPath, "w");
    if (!fp || fwrite(content.data(), 1, content.size(), fp) != content.size() || fclose(fp) != 0) {
        Fail(szPath);
    }
    chmod(szPath, mode);
}

// The lines in a file, 0 where it cannot be read: the records a tool wrote.
inline size_t Lines(const char *szPath)
{
    FILE *fp = fopen(szPath, "r");
    size_t n = 0;
    int c;
    while (fp && (c = getc(fp)) != EOF) {
        n += c == '\n';
    }
    if (fp) {
        fclose(fp);
    }
    return n;
}

// Runs a tool found on PATH and waits for it: its exit status, or -1 when it
// did not run or did not exit. Its output goes to szStdout and szStderr
// where they are given, else where ours goes.
inline int Spawn(const std::vector<std::string> &args, const char *szStdout = nullptr,
                 const char *szStderr = nullptr)
{
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid;
    int status = 0;
    int ret;
    if (szStdout || szStderr) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (szStdout) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, szStdout, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (szStderr) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, szStderr, O_WRONLY, 0);
        }
        ret = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
    } else {
        ret = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    }
    if (ret != 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
