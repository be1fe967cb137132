// The volume a share path lies on: the path up to the "/" after the
// volume's name ("/volume1/music/a" gives "/volume1").
#include <cstring>

#include "qlib_err.h"
#include "qorv_share.h"

int QORVShareVolPathGet(const char *szSharePath, char *szVolPath, int sizeVolPath)
{
    const struct {
        bool blOk;
        const char *szCond;
        int value;
    } rgCheck[] = {
        {szSharePath != nullptr, "((void *)0) != szSharePath", 0},
        {szVolPath != nullptr, "((void *)0) != szVolPath", 0},
        {sizeVolPath > 0, "0 < sizeVolPath", sizeVolPath},
    };
    for (const auto &check : rgCheck) {
        if (!check.blOk) {
            QLIB_LOG_INVALID_ARG(check.szCond, check.value);
            QLIB_ERR_SET(ERR_BAD_PARAMETER);
            return -1;
        }
    }
    // Only paths under "/volume" are taken. The prefix is matched as text, so "/volumeX/a" passes
    // too.
    if (strncmp(szSharePath, "/volume", 7) != 0) {
        QLIB_ERR_SET(ERR_INVALID_PATH);
        return -1;
    }
    // The search starts at the second character, which skips the leading slash, so the first slash
    // found ends the volume name: "/volume1/music/a" gives cch 8.
    const char *pSlash = strchr(szSharePath + 1, '/');
    size_t cch = pSlash ? static_cast<size_t>(pSlash - szSharePath) : strlen(szSharePath);
    // A cch of 8 needs sizeVolPath of at least 9 to hold the terminator. A path with no second
    // slash is copied whole.
    if (cch + 1 > static_cast<size_t>(sizeVolPath)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szVolPath, szSharePath, cch);
    szVolPath[cch] = '\0';
    return 0;
}
