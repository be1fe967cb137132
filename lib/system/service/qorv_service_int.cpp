// The built-in service table and the edit of the "open_basedir" list.
#include "qorv_service_int.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "qlib_file.h"
#include "qlib_lock.h"

namespace qsvc
{

namespace
{

// Row 0 is never handed out. Rows whose support keys are "always" carry
// iSupported 1 and no keys.
const QORVSERVICE kServiceTable[QORV_SERVICE_MAX + 1] = {
    {},
    {1, 0, "web", "/var/services/web", "runweb", "", "", "", 0, 1, 1, 1, 0, 0},
    {2, 0, "photo", "/var/services/photo", "runphoto", "", "", "", 0, 1, 1, 1, 0, 0},
    {3, 0, "NetBackup", "/var/services/NetBackup", "runnetbkp", "", "", "", 0, 1, 1, 1, 0, 0},
    {4, 0, "download", "/var/services/download", "download_enabled", "", "", "", 0, 0, 1, 13, 0, 0},
    {5, 0, "video", "/var/services/video", "runmediaservice", "", "", "", 0, 1, 1, 1, 0, 0},
    {6, 0, "music", "/var/services/music", "runmediaservice", "", "", "", 0, 1, 1, 1, 0, 0},
    {7, 0, "mysql", "/var/services/mysql", "runmysql", "", "", "", 0, 2, 1, 1, 0, 0},
    {8, 0, "spool", "/var/services/printer", "", "", "", "", 1, 0, 0, 1, 0, 0},
    {9, 0, "surveillance", "/var/services/surveillance", "runsurveillance", "", "", "", 0, 1, 1, 1, 0, 0},
    {10, 0, "homes", "/var/services/homes", "userHomeEnable", "", "", "", 1, 1, 0, 1, 0, 0},
    {11, 0, "pgsql", "/var/services/pgsql", "runpgsql", "", "", "", 1, 2, 1, 1, 0, 0},
};

// Keys of the model's defaults that tell the service is supported (any
// one of them "yes").
const std::vector<const char *> kSupportKeys[QORV_SERVICE_MAX + 1] = {
    {},
    {"supportweb"},
    {"supportphoto", "supportmediaservice"},
    {"netbkp"},
    {"support_download"},
    {"supportmediaservice"},
    {"supportmediaservice", "support_audio", "supportitunes"},
    {"supportmysql"},
    {},
    {"supportsurveillance"},
    {},
    {},
};

// The four blanks Trim cuts from each end: tab, line feed, carriage return and space; any other
// control character stays in the value.
bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The readers' trimming rule: blanks at both ends, then one pair of
// enclosing double quotes.
std::string_view Trim(std::string_view sv)
{
    while (!sv.empty() && IsBlank(sv.front())) {
        sv.remove_prefix(1);
    }
    while (!sv.empty() && IsBlank(sv.back())) {
        sv.remove_suffix(1);
    }
    // Only a pair that encloses the whole value goes: ` "/a:/b" ` loses its blanks, then both
    // quotes, giving /a:/b, while a value with a quote at just one end keeps it.
    if (sv.size() >= 2 && sv.front() == '"' && sv.back() == '"') {
        sv = sv.substr(1, sv.size() - 2);
    }
    return sv;
}

} // namespace

} // namespace qsvc

// Share names by service id, ended by the row whose name is null; readers such as QORVServiceIdGet
// walk it up to that row. Row 8 is named "printer", not the service's own name "spool".
const QORVSERVICESHARENAME QORVServiceShareTable[12] = {
    {"web", 1},   {"photo", 2},   {"NetBackup", 3},    {"download", 4}, {"video", 5},  {"music", 6},
    {"mysql", 7}, {"printer", 8}, {"surveillance", 9}, {"homes", 10},   {"pgsql", 11}, {nullptr, 12},
};

namespace qsvc
{

// For example, "mysql" of the database type gives "@database/mysql" and "web" of the shared type
// gives "web". An unknown type leaves *pOut as it was.
bool ShareNameOf(int iShareType, const char *szName, std::string *pOut)
{
    switch (iShareType) {
    case QORV_SERVICE_SHARE_SHARED:
        *pOut = szName;
        return true;
    case QORV_SERVICE_SHARE_AT_FOLDER:
        *pOut = std::string("@") + szName;
        return true;
    case QORV_SERVICE_SHARE_DATABASE:
        *pOut = std::string("@database/") + szName;
        return true;
    default:
        return false;
    }
}

void FillFromTable(int iId, PQORVSERVICE pstService)
{
    *pstService = kServiceTable[iId];
    std::string share;
    if (ShareNameOf(pstService->iShareType, pstService->szName, &share)) {
        (void)snprintf(pstService->szShareName, sizeof(pstService->szShareName), "%s", share.c_str());
    }
    // A row without keys keeps the iSupported of the table. Otherwise the first key whose value
    // reads "yes", in any case, sets 1 and ends the search, and a key that is missing or unread
    // leaves the row's value.
    for (const char *szKey : kSupportKeys[iId]) {
        char szValue[16] = {};
        if (QLIBCFileGetKeyValue(QLIB_DEFAULTS_INFO_FILE, szKey, szValue, sizeof(szValue), 0) > 0 &&
            strcasecmp(szValue, "yes") == 0) {
            pstService->iSupported = 1;
            break;
        }
    }
}

bool OpenBasedirFolderOk(std::string_view folder)
{
    if (folder.empty()) {
        return false;
    }
    for (char c : folder) {
        unsigned char uc = static_cast<unsigned char>(c);
        // Bytes are tested unsigned, so bytes above 0x7f, as in UTF-8 names, pass, while those
        // below 0x20 and 0x7f itself are refused.
        if (c == ':' || c == ';' || uc < 0x20 || uc == 0x7f) {
            return false;
        }
    }
    return true;
}

std::string OpenBasedirEdit(std::string_view value, std::string_view folder, bool bAdd)
{
    if (bAdd) {
        // Only an add cuts the value: "/a:/b ; note" becomes "/a:/b". A removal works on the value
        // as given.
        value = Trim(value.substr(0, value.find(';')));
        if (value.empty()) {
            return std::string(folder);
        }
    }
    // Find the first entry that is the folder, whole.
    size_t start = 0;
    bool bFound = false;
    while (true) {
        // When the loop stops on a match, start holds the entry's offset. For "/a:/b:/c" and "/b"
        // it tries "/a" (start 0), then "/b" at start 3. An empty entry between two ':' is
        // compared too.
        size_t end = value.find(':', start);
        std::string_view entry = value.substr(start, end == std::string_view::npos ? end : end - start);
        if (entry == folder) {
            bFound = true;
            break;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (bAdd) {
        // A folder already listed leaves the list as it is; otherwise "/x" added to "/a:/b" gives
        // "/x:/a:/b".
        return bFound ? std::string(value) : std::string(folder) + ":" + std::string(value);
    }
    if (!bFound) {
        return std::string(value);
    }
    // For "/a:/b:/c", removing "/b" gives start 3 and end 5, so "/a:" plus "/c". Removing "/c"
    // gives end 8, the size, so the text before start minus its ':', "/a:/b". Removing a sole
    // entry gives "".
    size_t end = start + folder.size();
    if (end < value.size()) {
        // The entry and the ':' after it.
        return std::string(value.substr(0, start)) + std::string(value.substr(end + 1));
    }
    if (start > 0) {
        // The last entry and the ':' before it.
        return std::string(value.substr(0, start - 1));
    }
    return std::string();
}

void VolumeMasks(const QORVSERVICE *pstService, int *piKindMask, int *piFsExcludeMask)
{
    if (pstService->iId == 0) {
        *piKindMask = QORV_VOLUME_INTERNAL;
        *piFsExcludeMask = 0;
        return;
    }
    *piKindMask = pstService->iVolKindMask ? pstService->iVolKindMask : QORV_VOLUME_INTERNAL;
    *piFsExcludeMask = pstService->iFsExcludeMask;
}

bool VolumeAllowed(const QORVVOLINFOLIST *pVol, int iKindMask, int iFsExcludeMask)
{
    // With a mask of 0 every file system passes. Otherwise ServiceIDataBitTest answers -1 for
    // codes it does not look up, and only an answer of 0 lets the volume through.
    return pVol->blMounted && pVol->blWritable && (pVol->nKind & iKindMask) &&
           ServiceIDataBitTest(pVol->nFSType, iFsExcludeMask) == 0;
}

} // namespace qsvc
