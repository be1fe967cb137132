// Shared helpers of the mail and notification families: settings reads,
// character-boundary cuts and the host name of their messages.
#include "qorv_system_int.h"

#include <cstring>

#include "qlib_file.h"
#include "qorv_net.h"

// The value is cleared before the read is judged, so an absent key or a failed read always leaves
// it empty.
int SystemIInfoValue(const char *szFile, const char *szKey, size_t cbMax, std::string *pValue)
{
    char szBuf[4096] = "";
    int ret = QLIBCFileGetKeyValue(szFile, szKey, szBuf, sizeof(szBuf), 0);
    pValue->clear();
    if (ret < 0) {
        return -1;
    }
    if (ret == 0) {
        return 0;
    }
    std::string_view value = szBuf;
    // Cutting at SystemIUtf8Fit keeps a multi-byte character whole. For example, "aé" (61 C3 A9)
    // with cbMax 2 keeps only "a".
    pValue->assign(value.substr(0, SystemIUtf8Fit(value, cbMax)));
    explicit_bzero(szBuf, sizeof(szBuf));
    return 1;
}

size_t SystemIUtf8Fit(std::string_view text, size_t cbMax)
{
    if (text.size() <= cbMax) {
        return text.size();
    }
    size_t cb = cbMax;
    // text[cb] is in range because the text is longer than cbMax. The loop steps back over
    // continuation bytes (10xxxxxx) to the start of the character that would be split, so the cut
    // ends before it.
    while (cb > 0 && (static_cast<unsigned char>(text[cb]) & 0xC0) == 0x80) {
        --cb;
    }
    return cb;
}

std::string SystemIShortHostName()
{
    char szHost[256] = "";
    if (QORVLnxGetHostname(szHost) < 0) {
        return "";
    }
    std::string host = szHost;
    // With no blank, dot or tab, find_first_of gives npos and the whole name is kept; "nas1.local"
    // gives "nas1".
    return host.substr(0, host.find_first_of(" .\t"));
}
