// What the notification templates share: the section reader, the work
// file, whole-file reads, the system macros and their replacement.
#include "qorv_notify_int.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "qlib_err.h"
#include "qlib_file.h"
#include "qlib_guard.h"
#include "qlib_lock.h"
#include "qlib_szlist.h"
#include "qorv_net.h"
#include "qorv_notify.h"

namespace
{

// Owns the buffer that getline grows, so it is freed on every return from NotifyISectionRead, the
// early ones included; when getline never allocated, the free of a null pointer does nothing.
struct FreeLine {
    char *p = nullptr;
    ~FreeLine() { free(p); }
};

// Adds szSep before an item only once out already holds text: {"a","b"} with ", " gives "a, b",
// and an empty list gives "".
std::string Join(const std::vector<std::string> &items, const char *szSep)
{
    std::string out;
    for (const std::string &item : items) {
        if (!out.empty()) {
            out += szSep;
        }
        out += item;
    }
    return out;
}

// The IPv4 addresses of the interfaces, at most eight.
std::vector<std::string> Addresses()
{
    QLIBNETIFINFO rgInfo[8];
    memset(rgInfo, 0, sizeof(rgInfo));
    // A negative n runs the loop zero times, and i < 8 keeps the index inside the array whatever n
    // is.
    int n = QLIBNetGetInterfaceInfo(rgInfo, 8, QLIB_NET_IF_DEFAULT);
    std::vector<std::string> addresses;
    for (int i = 0; i < n && i < 8; ++i) {
        // Ends each address inside its own field before strcmp reads it.
        rgInfo[i].szIP[sizeof(rgInfo[i].szIP) - 1] = '\0';
        if (rgInfo[i].szIP[0] && strcmp(rgInfo[i].szIP, "0.0.0.0") != 0) {
            addresses.emplace_back(rgInfo[i].szIP);
        }
    }
    return addresses;
}

std::string AdminPort()
{
    std::string port;
    // A read that returns 0 or less, or an empty value, gives the fallback port string.
    if (SystemIInfoValue(QLIB_INFO_FILE, "admin_port", 255, &port) <= 0 || port.empty()) {
        return "5000";
    }
    return port;
}

// The first line the dynamic DNS tool prints for "--get-hostname"; false
// when the tool cannot be started.
bool DdnsHostName(std::string *pName)
{
    // A fixed command line: nothing of it comes from outside.
    FILE *fp = popen(QORV_NOTIFY_DDNS_TOOL " --get-hostname", "re");
    if (!fp) {
        QLIB_LOGERR("failed to popen 'qorvddnsinfo --get-hostname', errno=%m");
        QLIB_LOGERR("Failed to get DDNS info by select name %s.", "");
        return false;
    }
    char szLine[512] = "";
    // When the tool prints nothing, the name is empty, yet the result is still true.
    if (!fgets(szLine, sizeof(szLine), fp)) {
        szLine[0] = '\0';
    }
    // Read to the end, so the tool is not killed by a closed pipe.
    char szRest[512];
    while (fgets(szRest, sizeof(szRest), fp)) {
    }
    (void)pclose(fp);
    *pName = NotifyITrimEnd(szLine, "\r\n");
    return true;
}

// The appliance's address from outside, as a URL, or "".
std::string ExternalUrl()
{
    std::string host, port, ddns;
    // If either key cannot be read the result is "", but here a return of 0 passes, unlike in
    // AdminPort.
    if (SystemIInfoValue(QLIB_INFO_FILE, "external_host_ip", 1023, &host) < 0 ||
        SystemIInfoValue(QLIB_INFO_FILE, "external_port_kxm_http", 15, &port) < 0) {
        return "";
    }
    (void)SystemIInfoValue(QLIB_INFO_FILE, "ddns_update", 255, &ddns);
    // The tool runs only when ddns_update is exactly "yes". If it cannot start, the result is ""
    // even when the info file has a host, and a host from the info file wins over the tool's name.
    if (ddns == "yes") {
        std::string ddnsHost;
        if (!DdnsHostName(&ddnsHost)) {
            return "";
        }
        if (host.empty()) {
            host = ddnsHost;
        }
    }
    // Without a host there is nothing to link to.
    if (host.empty()) {
        return "";
    }
    if (port.empty()) {
        port = AdminPort();
    }
    return "http://" + host + ":" + port + "/";
}

} // namespace

PQLIBSZHASH *NotifyIMacroHash(PQLIBSZHASH *ppshMacros, SzHashOwner *pOwn)
{
    // The caller's hash is used only when both the handle and the hash it points to exist.
    // Otherwise the returned pointer points into pOwn, so it is valid only while pOwn lives.
    if (ppshMacros && *ppshMacros) {
        return ppshMacros;
    }
    pOwn->p = QLIBCSzHashAlloc(512);
    return pOwn->p ? &pOwn->p : nullptr;
}

int NotifyISectionRead(FILE *fp, const char *szTag, const std::function<bool(std::string_view)> &fnLine)
{
    const std::string_view tag = szTag;
    FreeLine line;
    size_t cap = 0;
    bool blInside = false;
    ssize_t cb;
    while ((cb = getline(&line.p, &cap, fp)) >= 0) {
        std::string_view text(line.p, static_cast<size_t>(cb));
        // Any line of more than two bytes that starts with '[' counts as a header, closing bracket
        // or not; inside the section such a line ends it.
        bool blBracket = text.size() > 2 && text[0] == '[';
        if (blInside) {
            if (blBracket) {
                return 1;
            }
            if (!fnLine(text)) {
                return -1;
            }
            continue;
        }
        size_t close = blBracket ? text.rfind(']') : std::string_view::npos;
        // The tag is compared, untrimmed, with the bytes between '[' and the last ']': "[mail1]\n"
        // has close 6 and matches "mail1", while "[ mail1]\n" does not.
        if (close != std::string_view::npos && text.substr(1, close - 1) == tag) {
            blInside = true;
        }
    }
    if (ferror(fp)) {
        return -1;
    }
    // A section that runs to the end of the file still counts as found.
    return blInside ? 1 : 0;
}

NotifyIWorkFile::~NotifyIWorkFile()
{
    // The file goes: how its stream closed does not matter.
    if (fp) {
        (void)fclose(fp);
    }
    // path is set only after mkostemp made the file, so a failed fdopen still has its file removed
    // here, while a failed mkostemp removes nothing.
    if (!path.empty()) {
        (void)unlink(path.c_str());
    }
}

bool NotifyIWorkFile::Create(const char *szPrefix)
{
    std::string name = std::string(szPrefix) + "XXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    path = name;
    fp = fdopen(fd, "w");
    if (!fp) {
        // Keeps fdopen's errno across close, for the caller's strerror.
        int err = errno;
        close(fd);
        errno = err;
        return false;
    }
    return true;
}

bool NotifyIWorkFile::Close()
{
    if (!fp) {
        return true;
    }
    // fclose runs even when the flush fails, and fp is cleared so the destructor does not close
    // the stream again; a second Close returns true.
    bool ok = fflush(fp) == 0;
    ok = fclose(fp) == 0 && ok;
    fp = nullptr;
    return ok;
}

NotifyIRead NotifyIFileRead(const char *szPath, std::string *pText, std::string *pWhy)
{
    int fd = open(szPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *pWhy = std::string("Failed to open ") + szPath + ". (" + strerror(errno) + ")";
        return NotifyIRead::Open;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *pWhy = std::string("Failed to stat file. (") + strerror(errno) + ")";
        close(fd);
        return NotifyIRead::Stat;
    }
    try {
        // The buffer is sized from st_size at open time: bytes added later are not read, and a
        // file that shrinks gives Short.
        pText->assign(static_cast<size_t>(st.st_size), '\0');
    } catch (const std::bad_alloc &) {
        close(fd);
        *pWhy = "Failed to malloc(" + std::to_string(static_cast<long long>(st.st_size) + 1) + ").";
        return NotifyIRead::Memory;
    }
    size_t cbDone = 0;
    while (cbDone < pText->size()) {
        ssize_t cb = read(fd, pText->data() + cbDone, pText->size() - cbDone);
        // EINTR retries; 0 (end of file) or any other error stops the loop, and the size
        // comparison below decides the result.
        if (cb < 0 && errno == EINTR) {
            continue;
        }
        if (cb <= 0) {
            break;
        }
        cbDone += static_cast<size_t>(cb);
    }
    close(fd);
    if (cbDone != pText->size()) {
        *pWhy = "read file failed. (" + std::to_string(static_cast<int>(cbDone)) + ") != (" +
                std::to_string(static_cast<long long>(st.st_size)) + ")";
        return NotifyIRead::Short;
    }
    return NotifyIRead::Ok;
}

void NotifyICopyOut(std::string_view text, char *szBuf, int cbBuf)
{
    if (!szBuf || cbBuf < 1) {
        return;
    }
    // cbBuf - 1 bytes are left for the text so the NUL always fits. With cbBuf 4 and "ab" followed
    // by a two-byte character, the cut falls before that character and the buffer gets "ab".
    size_t cb = SystemIUtf8Fit(text, static_cast<size_t>(cbBuf) - 1);
    memcpy(szBuf, text.data(), cb);
    szBuf[cb] = '\0';
}

std::string_view NotifyITrimEnd(std::string_view text, std::string_view blanks)
{
    size_t end = text.find_last_not_of(blanks);
    // An empty text, or one made only of blanks, gives an empty view; any other result still
    // points into text and lives only as long as text does.
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

int NotifyISystemMacrosSet(PQLIBSZHASH *ppsh, bool blMail)
{
    std::string company;
    if (SystemIInfoValue(QLIB_DEFAULTS_INFO_FILE, "mailfrom", 255, &company) < 0) {
        company = "Vault Keeper";
    }
    std::vector<std::string> addresses = Addresses();
    std::vector<std::string> urls;
    urls.reserve(addresses.size() + 1);
    // SMS texts get the fixed fallback port and no external URL; only mail reads admin_port and
    // asks ExternalUrl.
    std::string port = blMail ? AdminPort() : "5000";
    for (const std::string &address : addresses) {
        urls.push_back(std::string("http://").append(address).append(":").append(port).append("/"));
    }
    if (blMail) {
        std::string external = ExternalUrl();
        if (!external.empty()) {
            urls.push_back(external);
        }
    }
    time_t now = time(nullptr);
    struct tm tmNow;
    // If the clock or the conversion fails, no macro is set at all. tm_year counts from 1900 and
    // tm_mon from 0, hence the +1900 and +1 below.
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &tmNow)) {
        return -1;
    }
    char szDate[64], szTime[64];
    (void)snprintf(szDate, sizeof(szDate), "%d/%02d/%02d", tmNow.tm_year + 1900, tmNow.tm_mon + 1, tmNow.tm_mday);
    (void)snprintf(szTime, sizeof(szTime), "%02d:%02d:%02d", tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec);

    const std::pair<const char *, std::string> macros[] = {
        {"%COMPANY_NAME%", company},
        {"%HOSTNAME%", SystemIShortHostName()},
        {"%IP_ADDR%", Join(addresses, ", ")},
        {"%HTTP_URL%", Join(urls, ", ")},
        {"%DATE%", szDate},
        {"%TIME%", szTime},
    };
    // Stops at the first failure, leaving the macros set before it in the hash.
    for (const auto &macro : macros) {
        if (QLIBCSzHashSetValue(ppsh, macro.first, macro.second.c_str()) < 0) {
            return -1;
        }
    }
    return 0;
}

int NotifyIMacrosReplace(const char *szFile, PQLIBSZHASH psh)
{
    SzListOwner keys{QLIBCSzListAlloc(512)};
    // The -2 result lets the caller tell a key list that could not be made from a failed
    // replacement.
    if (!keys.p || QLIBCSzHashEnumKey(psh, &keys.p) < 0) {
        return -2;
    }
    // Each key is replaced across the whole file in the order the hash lists them. A value that
    // holds another macro's key is therefore itself replaced if that key comes later.
    for (int i = 0; i < static_cast<int>(keys.p->nItem); ++i) {
        const char *szKey = QLIBCSzListGet(keys.p, i);
        const char *szValue = QLIBCSzHashGetValue(psh, szKey);
        if (!szValue || QLIBCFileReplaceSubStr(szFile, szKey, szValue) < 0) {
            return -1;
        }
    }
    return 0;
}
