// A stand-in for the appliance's flash-cache library, installed by the
// tests at "/lib/libqorvflashcache.so". It keeps its state in plain files
// under "/tmp/flashcache" so that a test can lay it out and read it back:
//   calls    one line per call with its arguments, oldest first
//   conf     the cache configuration, one entry a line:
//            raid|ssd space uuid|ssd device|data device|reference|s0,s1,s2,s3
//   devices  the cache devices built, one a line: device|ssd space|data device
//   fail     names of symbols that answer -1 (one a line)
//   memory   "<need> <served>": the answers of the two memory calls
// A cache device is a sparse file "/dev/mapper/cachedev_<n>" of the size
// of the device it caches.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qorv_flashcache.h"

namespace
{

// Root of all kept state: every call reads and rewrites files here, so state lasts across loads of
// the library and a test can inspect it between calls.
const std::string kDir = "/tmp/flashcache";

// Creates the folder on demand and appends one line per call; if the log cannot be opened, the
// call goes on unrecorded.
void Log(const char *szFormat, ...)
{
    mkdir(kDir.c_str(), 0755);
    FILE *fp = fopen((kDir + "/calls").c_str(), "a");
    if (!fp) {
        return;
    }
    va_list ap;
    va_start(ap, szFormat);
    vfprintf(fp, szFormat, ap);
    va_end(ap);
    fputc('\n', fp);
    fclose(fp);
}

// Blank lines are dropped, so a file laid out with extra newlines yields only its entries; a
// missing file yields an empty list.
std::vector<std::string> Lines(const std::string &name)
{
    std::vector<std::string> lines;
    std::ifstream in(kDir + "/" + name);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Rewrites the whole file each time: every changing call reads all lines, edits them in memory and
// writes them back through here.
void WriteLines(const std::string &name, const std::vector<std::string> &lines)
{
    mkdir(kDir.c_str(), 0755);
    std::ofstream out(kDir + "/" + name, std::ios::trunc);
    for (const std::string &line : lines) {
        out << line << "\n";
    }
}

// The fail file is read again on every call, so a test can arm or disarm a failure between calls
// without reloading the library; names must match whole lines exactly.
bool Fails(const char *szSym)
{
    for (const std::string &line : Lines("fail")) {
        if (line == szSym) {
            return true;
        }
    }
    return false;
}

// getline alone drops a trailing empty field, so it is added back: "a|b|" gives "a", "b" and "",
// while an empty text gives no parts.
std::vector<std::string> Split(const std::string &text, char sep)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == sep) {
        parts.emplace_back();
    }
    return parts;
}

// Keeps null strings printable in logs and conf lines, so a null field is written as the literal
// text "(null)" and reads back as that text.
const char *S(const char *sz)
{
    return sz ? sz : "(null)";
}

// Returns heap copies that EntryFree and QORVFlashCacheStatFree release with free().
char *Dup(const std::string &text)
{
    return strdup(text.c_str());
}

FLASHCACHE_CONF *EntryFromLine(const std::string &line)
{
    std::vector<std::string> f = Split(line, '|');
    // Padding to six fields lets short lines parse with empty strings instead of indexing past the
    // end; fields beyond the sixth are dropped.
    f.resize(6);
    // calloc zeroes pNext and any settings a short list leaves out: "1,2" sets settings 0 and 1
    // and leaves 2 and 3 at 0, and atoi turns a non-number into 0.
    auto *pEntry = static_cast<FLASHCACHE_CONF *>(calloc(1, sizeof(FLASHCACHE_CONF)));
    pEntry->szRaidUuid = Dup(f[0]);
    pEntry->szSsdSpaceUuid = Dup(f[1]);
    pEntry->szSsdDevice = Dup(f[2]);
    pEntry->szDataDevice = Dup(f[3]);
    pEntry->szReference = Dup(f[4]);
    std::vector<std::string> s = Split(f[5], ',');
    for (size_t i = 0; i < 4 && i < s.size(); ++i) {
        pEntry->anCacheSettings[i] = atoi(s[i].c_str());
    }
    return pEntry;
}

// Inverse of EntryFromLine: settings {1,0,2,0} give a line ending "|1,0,2,0", so a written entry
// reads back with the same fields.
std::string LineOfEntry(const FLASHCACHE_CONF *p)
{
    char szSettings[64];
    snprintf(szSettings, sizeof(szSettings), "%d,%d,%d,%d", p->anCacheSettings[0], p->anCacheSettings[1],
             p->anCacheSettings[2], p->anCacheSettings[3]);
    return std::string(S(p->szRaidUuid)) + "|" + S(p->szSsdSpaceUuid) + "|" + S(p->szSsdDevice) + "|" +
           S(p->szDataDevice) + "|" + S(p->szReference) + "|" + szSettings;
}

void EntryFree(FLASHCACHE_CONF *p)
{
    free(p->szRaidUuid);
    free(p->szSsdSpaceUuid);
    free(p->szSsdDevice);
    free(p->szDataDevice);
    free(p->szReference);
    free(p);
}

} // namespace

extern "C" {

int QORVFlashCacheConfigGet(void * /*pReserved*/, FLASHCACHE_CONF **ppConf)
{
    Log("ConfigGet");
    if (Fails("QORVFlashCacheConfigGet") || !ppConf) {
        return -1;
    }
    FLASHCACHE_CONF *pHead = nullptr;
    FLASHCACHE_CONF **ppTail = &pHead;
    // Builds the list in file order by keeping a pointer to the last pNext slot, so each entry is
    // appended without walking the list; an empty conf gives a null head and still returns 0.
    for (const std::string &line : Lines("conf")) {
        *ppTail = EntryFromLine(line);
        ppTail = &(*ppTail)->pNext;
    }
    *ppConf = pHead;
    return 0;
}

void QORVFlashCacheConfigFree(FLASHCACHE_CONF *pConf)
{
    Log("ConfigFree");
    while (pConf) {
        FLASHCACHE_CONF *pNext = pConf->pNext;
        EntryFree(pConf);
        pConf = pNext;
    }
}

// Only lookup by RAID uuid is served, and other kinds return -1; it returns 1 with the first match
// or 0 with *ppFound untouched, and the fail file has no effect here.
int QORVFlashCacheConfSearch(FLASHCACHE_CRITERIA *pCriteria, FLASHCACHE_CONF *pConf, FLASHCACHE_CONF **ppFound)
{
    Log("ConfSearch kind=%d key=%s", pCriteria ? pCriteria->nKind : -1, pCriteria ? S(pCriteria->szKey) : "");
    if (!pCriteria || pCriteria->nKind != FLASHCACHE_BY_RAID_UUID || !pCriteria->szKey || !ppFound) {
        return -1;
    }
    for (; pConf; pConf = pConf->pNext) {
        if (pConf->szRaidUuid && strcmp(pConf->szRaidUuid, pCriteria->szKey) == 0) {
            *ppFound = pConf;
            return 1;
        }
    }
    return 0;
}

int QORVFlashCacheConfigSet(FLASHCACHE_CONF *pEntry)
{
    // Logs before checking the fail file, so a forced failure still records the entry that was
    // attempted.
    Log("ConfigSet %s", pEntry ? LineOfEntry(pEntry).c_str() : "(null)");
    if (Fails("QORVFlashCacheConfigSet") || !pEntry) {
        return -1;
    }
    std::vector<std::string> lines = Lines("conf");
    std::string line = LineOfEntry(pEntry);
    bool blReplaced = false;
    for (std::string &old : lines) {
        // A line with the same RAID uuid is replaced where it stands, otherwise the entry is
        // appended, so this call never adds a second line for a uuid.
        if (Split(old, '|')[0] == S(pEntry->szRaidUuid)) {
            old = line;
            blReplaced = true;
            break;
        }
    }
    if (!blReplaced) {
        lines.push_back(line);
    }
    WriteLines("conf", lines);
    return 0;
}

int QORVFlashCacheConfigDelete(FLASHCACHE_CRITERIA *pCriteria)
{
    if (!pCriteria) {
        return -1;
    }
    bool blByReference = pCriteria->nKind == FLASHCACHE_BY_REFERENCE;
    // By reference the key comes from szReference and is matched against field 4; otherwise only
    // the RAID uuid kind is accepted and is matched against field 0.
    const char *szKey = blByReference ? pCriteria->szReference : pCriteria->szKey;
    Log("ConfigDelete kind=%d key=%s", pCriteria->nKind, S(szKey));
    if (Fails("QORVFlashCacheConfigDelete") || !szKey ||
        (!blByReference && pCriteria->nKind != FLASHCACHE_BY_RAID_UUID)) {
        return -1;
    }
    std::vector<std::string> kept;
    for (const std::string &line : Lines("conf")) {
        std::vector<std::string> f = Split(line, '|');
        f.resize(6);
        // Removes every matching line, not only the first, and succeeds even when nothing matched.
        if ((blByReference ? f[4] : f[0]) != szKey) {
            kept.push_back(line);
        }
    }
    WriteLines("conf", kept);
    return 0;
}

int QORVFlashCacheStatGet(FLASHCACHE_CRITERIA *pCriteria, FLASHCACHE_STAT **ppStat)
{
    Log("StatGet kind=%d key=%s", pCriteria ? pCriteria->nKind : -1, pCriteria ? S(pCriteria->szKey) : "");
    // Looks up by cache device path only; returns 1 with a newly allocated stat, or 0 when no
    // device line matches.
    if (Fails("QORVFlashCacheStatGet") || !pCriteria || pCriteria->nKind != FLASHCACHE_BY_DEVICE || !pCriteria->szKey ||
        !ppStat) {
        return -1;
    }
    for (const std::string &line : Lines("devices")) {
        std::vector<std::string> f = Split(line, '|');
        f.resize(3);
        if (f[0] == pCriteria->szKey) {
            auto *pStat = static_cast<FLASHCACHE_STAT *>(calloc(1, sizeof(FLASHCACHE_STAT)));
            pStat->szSsdSpacePath = Dup(f[1]);
            pStat->szCacheDevice = Dup(f[0]);
            pStat->szDataDevice = Dup(f[2]);
            *ppStat = pStat;
            return 1;
        }
    }
    return 0;
}

void QORVFlashCacheStatFree(FLASHCACHE_STAT **ppStat)
{
    Log("StatFree");
    if (!ppStat || !*ppStat) {
        return;
    }
    free((*ppStat)->szSsdSpacePath);
    free((*ppStat)->szCacheDevice);
    free((*ppStat)->szDataDevice);
    free(*ppStat);
    *ppStat = nullptr;
}

int QORVFlashCacheCreate(FLASHCACHE_CREATE_REQ *pReq, char *szBuf, int cbBuf)
{
    if (!pReq || !szBuf || cbBuf <= 0) {
        return -1;
    }
    Log("Create ssd=%s data=%s size=%" PRIu64 " settings=%d,%d,%d,%d", S(pReq->szSsdDevice), S(pReq->szDataDevice),
        pReq->ullCacheSize, pReq->anCacheSettings[0], pReq->anCacheSettings[1], pReq->anCacheSettings[2],
        pReq->anCacheSettings[3]);
    if (Fails("QORVFlashCacheCreate") || !pReq->szSsdDevice || !pReq->szDataDevice) {
        return -1;
    }
    std::vector<std::string> lines = Lines("devices");
    std::string dev;
    // Picks the lowest unused index: with only cachedev_1 listed, n=0 is free and cachedev_0 is
    // chosen, so deleted numbers are reused.
    for (int n = 0;; ++n) {
        dev = "/dev/mapper/cachedev_" + std::to_string(n);
        bool blUsed = false;
        for (const std::string &line : lines) {
            blUsed = blUsed || Split(line, '|')[0] == dev;
        }
        if (!blUsed) {
            break;
        }
    }
    struct stat st = {};
    // If the data device cannot be stat'ed, st stays zeroed and the cache file is created with
    // size 0.
    stat(pReq->szDataDevice, &st);
    mkdir("/dev/mapper", 0755);
    int fd = open(dev.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // ftruncate sets the length without writing data, making a sparse file the size of the data
    // device.
    if (fd < 0 || ftruncate(fd, st.st_size) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    close(fd);
    lines.push_back(dev + "|" + pReq->szSsdDevice + "|" + pReq->szDataDevice);
    WriteLines("devices", lines);
    // snprintf cuts a long path to fit cbBuf and always ends it with a null.
    snprintf(szBuf, static_cast<size_t>(cbBuf), "%s", dev.c_str());
    return 0;
}

int QORVFlashCacheDelete(const char *szDev, FLASHCACHE_STAT *pStat)
{
    Log("Delete dev=%s stat=%s", S(szDev), pStat ? "given" : "null");
    if (Fails("QORVFlashCacheDelete") || !szDev) {
        return -1;
    }
    std::vector<std::string> kept;
    bool blFound = false;
    for (const std::string &line : Lines("devices")) {
        // Drops every line for the device; an unknown device returns -1 without rewriting the
        // table, and the file is unlinked only after the table is saved.
        if (Split(line, '|')[0] == szDev) {
            blFound = true;
        } else {
            kept.push_back(line);
        }
    }
    if (!blFound) {
        return -1;
    }
    WriteLines("devices", kept);
    unlink(szDev);
    return 0;
}

int QORVFlashCacheRamNeedGet(uint64_t ullBytes, uint64_t ullBlock, int /*nReserved*/, uint64_t *pullResult)
{
    Log("RamNeedGet bytes=%" PRIu64 " block=%" PRIu64, ullBytes, ullBlock);
    if (Fails("QORVFlashCacheRamNeedGet") || !pullResult) {
        return -1;
    }
    std::vector<std::string> lines = Lines("memory");
    // A missing or empty memory file reads as "0 0"; the first number is the need.
    std::vector<std::string> f = Split(lines.empty() ? "0 0" : lines[0], ' ');
    // Writes two slots, 0 and then the need, so the caller must pass room for two values.
    pullResult[0] = 0;
    pullResult[1] = strtoull(f[0].c_str(), nullptr, 10);
    return 0;
}

int QORVFlashCacheCountByMemSize(uint64_t ullMem, uint64_t ullBlock, int /*nReserved*/, uint64_t *pullBytes)
{
    Log("CountByMemSize mem=%" PRIu64 " block=%" PRIu64, ullMem, ullBlock);
    if (Fails("QORVFlashCacheCountByMemSize") || !pullBytes) {
        return -1;
    }
    std::vector<std::string> lines = Lines("memory");
    std::vector<std::string> f = Split(lines.empty() ? "0 0" : lines[0], ' ');
    // Padding keeps a one-number line such as "100" from indexing past the end; the served value
    // then parses as 0.
    f.resize(2);
    *pullBytes = strtoull(f[1].c_str(), nullptr, 10);
    return 0;
}

} // extern "C"
