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
inline int Spawn(const std::vector<std::string> &args, const char *szStdout = nullptr, const char *szStderr = nullptr)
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

// The least in-process code that replaces a file durably, as the system's
// writers do: a temporary file in the same folder, fsync, rename. The fair
// reference side of a benchmark whose operation rewrites a file calls it
// with the text it built from what it read.
inline void ReplaceFileSynced(const std::string &path, const std::string &content, mode_t mode = 0644)
{
    std::string tmp = path + ".ref.tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        Fail(tmp.c_str());
    }
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            Fail(tmp.c_str());
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
        Fail(path.c_str());
    }
}

// A whole file's bytes, for the reference side's read (empty where it
// cannot be read): one buffer of the file's size, filled by read(), as the
// least code reading a file whole would do.
inline std::string ReadWholeFile(const std::string &path)
{
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        return text;
    }
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = read(fd, &text[done], text.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        text.resize(done);
    }
    close(fd);
    return text;
}
