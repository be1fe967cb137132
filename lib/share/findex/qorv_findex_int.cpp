/*
 * Helpers shared by the index requests. ShareOf looks up the share record holding a path and frees
 * it with the object. ShareFile turns a share path and a per-share file name into its path, or ""
 * on failure, and ShareFileGet uses it to back the public path getters by share name.
 * RelativeToShare strips a share's prefix from a path. SupportFlag reads a yes/no flag once into
 * an int that each caller keeps as its own static, so every flag is read at most once per process.
 */
#include "qorv_findex_int.h"

#include <strings.h>

#include <cstring>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_ea.h"

namespace findex
{

ShareOf::ShareOf(const char *szPath)
{
    // A failed look-up may leave the last record it read in p.
    if (QORVShareGetByAttrStr(szPath, QORV_SHARE_ATTR_PATH, &p) != 0) {
        QORVShareFree(p);
        p = nullptr;
    }
}

// Copying is deleted, so the record kept by the constructor is freed exactly once.
ShareOf::~ShareOf()
{
    QORVShareFree(p);
}

std::string ShareFile(const char *szSharePath, const char *szFile)
{
    char szBuf[4200];
    // A null share path and an EAPath failure both give an empty string, which callers treat as
    // failure.
    if (!szSharePath || EAPath(0, szSharePath, szFile, szBuf, sizeof(szBuf)) != 0) {
        return {};
    }
    return szBuf;
}

std::string RelativeToShare(const std::string &path, const char *szSharePath)
{
    size_t n = strlen(szSharePath);
    // Trailing slashes are dropped but a lone "/" is kept. For example, share "/volume1/data/" and
    // path "/volume1/data/#recycle/x" give n=13 and rest "#recycle/x". A path outside the prefix
    // comes back whole.
    while (n > 1 && szSharePath[n - 1] == '/') {
        --n;
    }
    if (path.compare(0, n, szSharePath, n) != 0) {
        return path;
    }
    std::string rest = path.substr(n);
    if (!rest.empty() && rest[0] == '/') {
        rest.erase(0, 1);
    }
    return rest;
}

int SupportFlag(int &cache, const char *szKey)
{
    if (cache < 0) {
        char szValue[16] = "";
        // Set to 0 before the read, so a failed read is cached as "no" and not retried.
        cache = 0;
        if (QLIBCFileGetKeyValue("/etc.defaults/qorvinfo.conf", szKey, szValue, sizeof(szValue), 0) >= 0 &&
            strcasecmp(szValue, "yes") == 0) {
            cache = 1;
        }
    }
    return cache;
}

int ShareFileGet(const char *szName, const char *szFile, char *szOut, const char *szOutName, int cbOutLen)
{
    if (!szName) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", "((void *)0) != szName", 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (!szOut) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", (std::string("((void *)0) != ") + szOutName).c_str(), 0);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    if (cbOutLen <= 0) {
        QLIB_LOGERR("Invaild Argument (%s)=[%d]", "cbOutLen > 0", cbOutLen);
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    PQORVSHARE pShare = nullptr;
    if (QORVShareGet(szName, &pShare) != 0) {
        return -1;
    }
    std::string path = findex::ShareFile(pShare->szPath, szFile);
    // The record is freed as soon as the path is built, because the string holds its own copy.
    QORVShareFree(pShare);
    if (path.empty()) {
        return -1;
    }
    // Room for the terminator is needed: a 20-character path needs cbOutLen of at least 21. The
    // return value excludes the terminator.
    if (path.size() >= static_cast<size_t>(cbOutLen)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szOut, path.c_str(), path.size() + 1);
    return static_cast<int>(path.size());
}

} // namespace findex
