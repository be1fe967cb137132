// What the index requests share inside: the share that holds a path and the
// paths of its per-share files.
#pragma once

#include <string>

#include "qorv_share.h"

namespace findex
{

// The share record holding an absolute path, freed with the object.
struct ShareOf {
    explicit ShareOf(const char *szPath);
    ShareOf(const ShareOf &) = delete;
    ShareOf &operator=(const ShareOf &) = delete;
    ~ShareOf();
    PQORVSHARE p = nullptr;
};

// EAPath mode 0 of the share's path and a per-share file; "" on failure.
std::string ShareFile(const char *szSharePath, const char *szFile);
// The part of path after the share's path and the '/' after it.
std::string RelativeToShare(const std::string &path, const char *szSharePath);
// A cached support flag of "/etc.defaults/qorvinfo.conf".
int SupportFlag(int &cache, const char *szKey);

} // namespace findex
