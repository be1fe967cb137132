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
// The public path getters: the file of the named share into szOut (named
// szOutName in the log line). Its length, or -1 (0x0D00 a bad argument,
// 0x0200 a short buffer, or the share lookup's error).
int ShareFileGet(const char *szName, const char *szFile, char *szOut, const char *szOutName, int cbOutLen);
// The part of path after the share's path and the '/' after it.
std::string RelativeToShare(const std::string &path, const char *szSharePath);
// A cached support flag of "/etc.defaults/qorvinfo.conf".
int SupportFlag(int &cache, const char *szKey);

} // namespace findex
