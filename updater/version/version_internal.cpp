// Reading of version files for the version family. Values are read whole
// rather than into fixed buffers: a cut build number would compare as
// another, older build.
#include "version_internal.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include "qlib_file.h"

bool VersionReadKey(const std::string &szFile, const char *szKey, std::string &szValue)
{
    int cbValue = QLIBCFileGetKeyValue(szFile.c_str(), szKey, nullptr, 0, 0);
    if (cbValue <= 0) {
        return false;
    }
    std::vector<char> buf(static_cast<size_t>(cbValue));
    if (QLIBCFileGetKeyValue(szFile.c_str(), szKey, buf.data(), cbValue, 0) <= 0) {
        return false;
    }
    szValue.assign(buf.data());
    return true;
}

int64_t VersionToInt64(const std::string &szText)
{
    return static_cast<int64_t>(strtoll(szText.c_str(), nullptr, 10));
}

namespace
{

int Clamped(int64_t ll)
{
    if (ll > INT_MAX) {
        return INT_MAX;
    }
    if (ll < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(ll);
}

} // namespace

int VersionToInt(const std::string &szText)
{
    return Clamped(VersionToInt64(szText));
}

int VersionNumber(int major, int minor)
{
    return Clamped(static_cast<int64_t>(major) * 100 + minor % 100);
}
