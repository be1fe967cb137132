// Where a service link leads, "(none)" when there is no link, as the tests
// of this folder check them.
#pragma once

#include <unistd.h>

#include <string>

inline std::string LinkOf(const std::string &link)
{
    char szTarget[256];
    ssize_t cch = readlink(link.c_str(), szTarget, sizeof(szTarget));
    return cch < 0 ? "(none)" : std::string(szTarget, static_cast<size_t>(cch));
}
