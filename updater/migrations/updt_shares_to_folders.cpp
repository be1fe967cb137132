// Turns a list of shared folder names, "a,b,c", into folder paths,
// "/a:/b:/c", in the caller's zeroed buffer.
#include <cstddef>
#include <cstring>

#include "migrations.h"

int UPDTSharesToFolders(const char *szShares, char *szOut, int cbOut)
{
    if (!szShares || !szOut || cbOut < 2) {
        return -1;
    }
    if (!*szShares) {
        return 0;
    }
    size_t room = static_cast<size_t>(cbOut) - 1;
    size_t n = 0;
    auto put = [&](const char *sz, size_t cch) {
        if (n + cch > room) {
            return false;
        }
        memcpy(szOut + n, sz, cch);
        n += cch;
        return true;
    };
    if (!put("/", 1)) {
        return -1;
    }
    for (const char *p = szShares; *p; ++p) {
        if (!(*p == ',' ? put(":/", 2) : put(p, 1))) {
            return -1;
        }
    }
    szOut[n] = '\0';
    return 0;
}
