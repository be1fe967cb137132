// The platform name of a system: the middle part of its model identifier
// ("unique" of an info file), as in "qorv_88f6281_ds211".
#include <cstring>
#include <string_view>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qorv_sysfacts.h"

int QORVSystemPlatformGet(const char *szInfoFile, char *szBuf, int cbBuf)
{
    if (!szInfoFile || !szBuf || cbBuf < 1) {
        QLIB_ERR_SET(ERR_BAD_PARAMETER);
        return -1;
    }
    char szUnique[64] = {};
    // A missing or empty value fails here; no error is set in this function, and the log reports
    // the one already recorded.
    if (QLIBCFileGetKeyValue(szInfoFile, "unique", szUnique, sizeof(szUnique), 0) <= 0) {
        QLIB_LOGERR("failed to get unique from %s errno=[0x%04X %s:%d]", szInfoFile, QLIBCErrGet(),
                    QLIB_ERR_FILE_OR_EMPTY(), QLIBCErrGetLine());
        return -1;
    }
    std::string_view unique(szUnique);
    // For "qorv_88f6281_ds211" first is 4 and second 12, so the platform is the 7 bytes from index
    // 5, "88f6281"; fewer than two underscores is a format error.
    size_t first = unique.find('_');
    size_t second = first == std::string_view::npos ? first : unique.find('_', first + 1);
    if (second == std::string_view::npos) {
        QLIB_LOGERR("failed to parse platform from unique: [%s]", szUnique);
        QLIB_ERR_SET(ERR_BAD_FORMAT);
        return -1;
    }
    std::string_view platform = unique.substr(first + 1, second - first - 1);
    // The platform needs one more byte for its NUL, so "88f6281" needs a cbBuf of at least 8.
    if (platform.size() >= static_cast<size_t>(cbBuf)) {
        QLIB_ERR_SET(ERR_BUFFER_SIZE);
        return -1;
    }
    memcpy(szBuf, platform.data(), platform.size());
    szBuf[platform.size()] = '\0';
    return 0;
}
