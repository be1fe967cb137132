// Places the media indexer keeps: media-indexed shares, and the personal
// photo and music folders of home folders while their packages use them.
#include <strings.h>

#include <cstring>
#include <string>

#include "qlib_file.h"
#include "qorv_findex.h"
#include "qorv_findex_int.h"

namespace
{
// A missing file, a missing key or a failed read all count as "no". Only a value equal to "yes",
// in any letter case, counts as set.
bool SettingIsYes(const char *szFile, const char *szKey)
{
    char szValue[16] = "";
    return QLIBCFileGetKeyValue(szFile, szKey, szValue, sizeof(szValue), 0) >= 0 && strcasecmp(szValue, "yes") == 0;
}
} // namespace

int IndexIsMediaIndexedPath(const char *szPath, int *pbInRecycle)
{
    if (!szPath) {
        return 0;
    }
    // The out-parameter is filled before the early return, so a caller learns about the recycle
    // bin even when the answer is 0.
    int inRecycle = QORVShareIsShareRecycle(szPath) == 1 ? 1 : 0;
    if (pbInRecycle) {
        *pbInRecycle = inRecycle;
    }
    if (inRecycle) {
        return 0;
    }
    std::string path(szPath);
    // With "/volume1/homes/alice", the second '/' is at 8. The text after it is "homes", and the
    // character at 14 is '/' or the end of the string, so "/volume1/homesX" is not matched.
    size_t second = path.find('/', 1);
    if (second != std::string::npos && strncasecmp(path.c_str() + second + 1, "homes", 5) == 0 &&
        (path.size() == second + 6 || path[second + 6] == '/')) {
        // A personal folder counts only while its package's own setting turns personal libraries
        // on. Otherwise the share's flag below decides.
        if (IndexIsPersonalFolder(szPath, "photo", nullptr, 0) &&
            SettingIsYes("/var/packages/ImageryWharf/etc/settings.conf", "runpersonalimagerywharf")) {
            return 1;
        }
        if (IndexIsPersonalFolder(szPath, "music", nullptr, 0) &&
            SettingIsYes("/var/packages/MelodyWharf/etc/audio.conf", "enable_personal_library")) {
            return 1;
        }
    }
    findex::ShareOf share(szPath);
    return share.p && (share.p->status & QORV_SHARE_STATUS_MEDIAINDEX) ? 1 : 0;
}
