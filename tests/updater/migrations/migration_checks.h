// What the migration tests of this folder check on the tree a migration left:
// an entry's own permission bits (a link is not followed) and where a link
// leads, "" when there is no link.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

inline mode_t ModeOf(const std::string &path)
{
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

inline std::string LinkOf(const std::string &path)
{
    char buf[256] = {};
    ssize_t cb = readlink(path.c_str(), buf, sizeof(buf) - 1);
    return cb < 0 ? "" : std::string(buf, static_cast<size_t>(cb));
}
