#include "qorv_ea_int.h"

#include <cstring>

#include "qorv_ea.h"

namespace ea
{

namespace
{
// The characters of the fold mark, by position of the dropped bytes' sum.
constexpr char kFoldAlphabet[] = "1234567890abcdefghijklmnopqrstuvwxyz-_=+';[]{}~`.!@#$%^&*() ";
static_assert(sizeof(kFoldAlphabet) - 1 == 60);
} // namespace

std::string DropTrailingSlash(const char *szPath)
{
    std::string path(szPath);
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string LastComponent(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPrefix(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FoldName(const std::string &name)
{
    const size_t keep = QORV_EA_FOLD_LEN - 1;
    if (name.size() <= static_cast<size_t>(QORV_EA_FOLD_LEN)) {
        return name;
    }
    unsigned long sum = 0;
    for (size_t i = keep; i < name.size(); ++i) {
        sum += static_cast<unsigned char>(name[i]);
    }
    char mark = kFoldAlphabet[sum % 60];
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= name.size() - 6) {
        size_t cbExt = name.size() - dot;
        return name.substr(0, keep - cbExt) + mark + name.substr(dot);
    }
    return name.substr(0, keep) + mark;
}

bool PutResult(const std::string &text, char *szBuf, int cbBuf)
{
    if (cbBuf <= 0 || text.size() >= static_cast<size_t>(cbBuf)) {
        return false;
    }
    memcpy(szBuf, text.c_str(), text.size() + 1);
    return true;
}

} // namespace ea
