// The process's cache of event texts, by language and event id: a whole
// section of a language's events file is loaded on a miss, and an id its
// section lacks is remembered with an empty text, so no file is read twice
// for it.
#include <syslog.h>

#include <cstdio>
#include <string>

#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_szhash.h"
#include "qlib_szlist.h"
#include "qorv_log.h"
#include "qorv_log_int.h"

namespace
{

// Copies every text of a loaded section into the cache under the language.
bool CacheSection(PQLIBSZHASH pshSection, const std::string &lang)
{
    PQLIBSZHASH &gpshEventText = LogIEventTextCache();
    SzListOwner keys{QLIBCSzListAlloc(512)};
    if (!keys.p || QLIBCSzHashEnumKey(pshSection, &keys.p) < 0) {
        return false;
    }
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        std::string cacheKey = lang + "/" + szKey;
        if (QLIBCSzHashSetValue(&gpshEventText, cacheKey.c_str(), QLIBCSzHashGetValue(pshSection, szKey)) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

const char *LogIEventTextLookup(uint32_t ulEventId, const char *szLang)
{
    if (!LogILangOk(szLang)) {
        return nullptr;
    }
    char szKey[16], szSection[16];
    (void)snprintf(szKey, sizeof(szKey), "%X", ulEventId);
    (void)snprintf(szSection, sizeof(szSection), "%X", ulEventId & 0xFFF00000u);
    std::string path = std::string(QORV_LOG_TEXTS_DIR) + szLang + "/events";
    if (path.size() > LOGI_TEXT_PATH_MAX) {
        syslog(LOG_ERR, "event texts path too long for language %s", szLang);
        return nullptr;
    }
    PQLIBSZHASH &gpshEventText = LogIEventTextCache();
    if (!gpshEventText) {
        gpshEventText = QLIBCSzHashAlloc(2048);
        PQLIBSZHASH &gpshEventText = LogIEventTextCache();
        if (!gpshEventText) {
            syslog(LOG_ERR, "malloc event hash failed");
            return nullptr;
        }
    }
    std::string lang = szLang;
    std::string cacheKey = lang + "/" + szKey;
    const char *szText = QLIBCSzHashGetValue(gpshEventText, cacheKey.c_str());
    if (szText) {
        return szText;
    }

    SzHashOwner section{QLIBCSzHashAlloc(2048)};
    if (!section.p) {
        syslog(LOG_ERR, "malloc event hash failed");
        return nullptr;
    }
    if (QLIBCFileGetSection(path.c_str(), szSection, &section.p) <= 0) {
        syslog(LOG_ERR, "section %s not found in %s", szSection, path.c_str());
        return nullptr;
    }
    if (!CacheSection(section.p, lang)) {
        return nullptr;
    }
    szText = QLIBCSzHashGetValue(gpshEventText, cacheKey.c_str());
    if (!szText) {
        syslog(LOG_ERR, "event %s not found in %s", szKey, szSection);
        if (QLIBCSzHashSetValue(&gpshEventText, cacheKey.c_str(), "") < 0) {
            return nullptr;
        }
        return "";
    }
    return szText;
}
