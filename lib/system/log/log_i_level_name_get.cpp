// The display name of an event level in a language, from the events file's
// section "11000000" (key "11000001" information, "11000002" warning,
// "11000003" error, "11000000" any other level).
#include <cstring>
#include <string_view>

#include "../qorv_system_int.h"
#include "qorv_log_int.h"

namespace
{
constexpr uint32_t kLevelSection = 0x11000000;
char gszLevelName[12];
} // namespace

const char *LogILevelNameGet(int iLevel, const char *szLang)
{
    uint32_t ulId = kLevelSection + (iLevel >= 1 && iLevel <= 3 ? static_cast<uint32_t>(iLevel) : 0);
    const char *szName = LogIEventTextLookup(ulId, szLang);
    std::string_view name = szName && szName[0] ? szName : "Unknown";
    size_t cb = SystemIUtf8Fit(name, sizeof(gszLevelName) - 1);
    memcpy(gszLevelName, name.data(), cb);
    gszLevelName[cb] = '\0';
    return gszLevelName;
}
