// Fuzz target for the line readers of the service files, each checked
// against a plain model of its rules, on arbitrary text:
// - "/etc/hosts.deny": the IPv4 addresses listed are the second ':' field,
//   trimmed, of every line that is no comment and holds a usable address;
//   removing addresses drops exactly the lines whose field is one of them
//   and leaves every other byte, and no work file;
// - the chroot list: every line that is neither empty nor begins with '#'
//   is a name, local ones first and domain ones ("\") after, each part in
//   case-insensitive order; removing a name and adding one rewrite it so;
// - a plug-in hook's version answer: "<int>.<int>" after trimming;
// - the first line of "afpd.conf": the transports of its 2nd and 3rd field.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../lib/share/afp/qorv_afp_int.h"
#include "../lib/system/plugin/qorv_plugin_int.h"
#include "qlib_file.h"
#include "qlib_lock.h"
#include "qlib_szlist.h"
#include "qlib_utf8.h"
#include "qorv_afp.h"
#include "qorv_ftp.h"
#include "qorv_net.h"

namespace
{

void Check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "service_lines: %s\n", what);
        abort();
    }
}

void WriteAll(const char *szPath, const std::string &text)
{
    FILE *fp = fopen(szPath, "w");
    Check(fp != nullptr, "the work file can be written");
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
}

std::string ReadAll(const char *szPath)
{
    std::string text;
    FILE *fp = fopen(szPath, "r");
    if (!fp) {
        return text;
    }
    char buf[4096];
    size_t cb;
    while ((cb = fread(buf, 1, sizeof(buf), fp)) > 0) {
        text.append(buf, cb);
    }
    fclose(fp);
    return text;
}

// Lines as a line reader sees them: split after each '\n' (kept), the last
// one possibly without it.
std::vector<std::string> RawLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

std::string CutAtNul(const std::string &s)
{
    return s.substr(0, s.find('\0'));
}

std::string WithoutNewline(const std::string &line)
{
    return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}

// The readers' trimming rule: blanks at both ends, then one pair of quotes.
std::string Trim(const std::string &s)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) {
        ++b;
    }
    while (e > b && blank(s[e - 1])) {
        --e;
    }
    if (e - b >= 2 && s[b] == '"' && s[e - 1] == '"') {
        ++b;
        --e;
    }
    return s.substr(b, e - b);
}

bool Ascii(const std::string &s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::vector<std::string> Items(PQLIBSZLIST psl)
{
    std::vector<std::string> items;
    for (int i = 0; i < static_cast<int>(psl->nItem); ++i) {
        items.push_back(QLIBCSzListGet(psl, i));
    }
    return items;
}

// hosts.deny: the model's field of a line, or false for a comment or a line
// without a second field.
bool DenyField(const std::string &rawLine, std::string *pField)
{
    std::string line = Trim(CutAtNul(WithoutNewline(rawLine)));
    if (line.empty() || line[0] == '#') {
        return false;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string rest = line.substr(colon + 1);
    *pField = Trim(rest.substr(0, rest.find(':')));
    return true;
}

void HostsDeny(const std::string &text)
{
    WriteAll(QORV_HOSTS_DENY_FILE, text);
    std::vector<std::string> lines = RawLines(text);
    std::vector<std::string> expected;
    std::vector<std::string> toDelete;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string field;
        if (!DenyField(lines[i], &field)) {
            continue;
        }
        if (QORVNetIsIPAddr(field.c_str())) {
            expected.push_back(field);
        }
        if (i % 2 == 0 && !field.empty()) {
            toDelete.push_back(field);
        }
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    int n = ConnSecurityDenyIPEnum(&psl);
    Check(n == static_cast<int>(expected.size()), "every usable address is listed once");
    Check(Items(psl) == expected, "the addresses listed are the model's, in file order");

    QLIBCSzListReset(psl);
    for (const std::string &address : toDelete) {
        QLIBCSzListPush(&psl, address.c_str());
    }
    std::string kept;
    int dropped = 0;
    for (const std::string &line : lines) {
        std::string field;
        if (DenyField(line, &field) && std::find(toDelete.begin(), toDelete.end(), field) != toDelete.end()) {
            ++dropped;
        } else {
            kept += line;
        }
    }
    n = ConnSecurityDenyIPDelete(psl);
    QLIBCSzListFree(psl);
    Check(n == dropped, "the lines of the given addresses are counted");
    Check(ReadAll(QORV_HOSTS_DENY_FILE) == (dropped > 0 ? kept : text), "every other byte stays");
    Check(access(QORV_HOSTS_DENY_TMP_FILE, F_OK) != 0, "the work file never stays");
}

// The chroot list: the model's names of a file.
std::vector<std::string> ChrootNames(const std::string &text)
{
    std::vector<std::string> names;
    for (const std::string &raw : RawLines(text)) {
        std::string name = CutAtNul(WithoutNewline(raw));
        if (!name.empty() && name[0] != '#') {
            names.push_back(name);
        }
    }
    return names;
}

bool SameNames(const std::string &a, const std::string &b)
{
    return QLIBCUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str()) == 0;
}

void ChrootList(const std::string &text)
{
    WriteAll(QORV_FTP_CHROOT_FILE, text);
    std::vector<std::string> names = ChrootNames(text);
    std::vector<std::string> local, domain;
    for (const std::string &name : names) {
        (name.find('\\') == std::string::npos ? local : domain).push_back(name);
    }
    PQLIBSZLIST psl = QLIBCSzListAlloc(1024);
    int n = QORVFTPEnumChrootUser(&psl);
    Check(n == static_cast<int>(names.size()), "every name is listed");
    std::vector<std::string> listed = Items(psl);
    QLIBCSzListFree(psl);
    std::vector<std::string> listedLocal(listed.begin(), listed.begin() + static_cast<long>(local.size()));
    std::vector<std::string> listedDomain(listed.begin() + static_cast<long>(local.size()), listed.end());
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    Check(sorted(listedLocal) == sorted(local), "local names come first");
    Check(sorted(listedDomain) == sorted(domain), "domain names come after them");
    if (std::all_of(names.begin(), names.end(), Ascii)) {
        for (const auto *part : {&listedLocal, &listedDomain}) {
            for (size_t i = 1; i < part->size(); ++i) {
                Check(QLIBCUnicodeUTF8StrCaseCmp((*part)[i - 1].c_str(), (*part)[i].c_str()) <= 0,
                      "each part is in case-insensitive order");
            }
        }
    }
    if (names.empty() || !std::all_of(names.begin(), names.end(), Ascii)) {
        return;
    }

    // Removing the first name drops it in any case; comments go too.
    std::string expected;
    for (const std::string &name : names) {
        if (!SameNames(name, names[0])) {
            expected += name + "\n";
        }
    }
    psl = QLIBCSzListAlloc(1024);
    QLIBCSzListPush(&psl, names[0].c_str());
    Check(QORVFTPDeleteChrootUser(psl) == 0, "a name can be removed");
    Check(ReadAll(QORV_FTP_CHROOT_FILE) == expected, "the list keeps the other names in order");

    // Adding it back appends it once.
    Check(QORVFTPAddChrootUser(psl) == 0, "a name can be added");
    Check(ReadAll(QORV_FTP_CHROOT_FILE) == expected + names[0] + "\n", "an added name goes at the end");
    Check(Items(psl) == std::vector<std::string>{names[0]}, "the caller keeps the new name");
    Check(QORVFTPAddChrootUser(psl) == 0 && psl->nItem == 0, "a name held already is not added again");
    QLIBCSzListFree(psl);
}

// The version answer: a C text, trimmed, then two "%d" around a '.'.
bool ScanInt(const std::string &s, size_t *pPos, long long *pValue)
{
    size_t p = *pPos;
    while (p < s.size() && (s[p] == ' ' || (s[p] >= '\t' && s[p] <= '\r'))) {
        ++p;
    }
    bool negative = p < s.size() && s[p] == '-';
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        ++p;
    }
    size_t digits = p;
    long long value = 0;
    for (; p < s.size() && isdigit(static_cast<unsigned char>(s[p])); ++p) {
        value = std::min(value * 10 + (s[p] - '0'), 1LL << 40);
    }
    if (p == digits) {
        return false;
    }
    *pValue = negative ? -value : value;
    *pPos = p;
    return *pValue >= INT_MIN && *pValue <= INT_MAX;
}

void VersionLine(const std::string &text)
{
    std::string line = Trim(CutAtNul(text));
    size_t pos = 0;
    long long major = 0, minor = 0;
    bool modelOk = ScanInt(line, &pos, &major) && pos < line.size() && line[pos] == '.';
    if (modelOk) {
        ++pos;
        modelOk = ScanInt(line, &pos, &minor);
    }
    int nMajor = -7, nMinor = -7;
    bool ok = PluginIParseVersion(text, &nMajor, &nMinor);
    Check(ok == modelOk, "the version answer is read as the model reads it");
    if (ok) {
        Check(nMajor == major && nMinor == minor, "both numbers are the model's");
        Check(PluginIVersionFits(text, 2, 0) == (major == 2 && minor <= 0), "fit for share 2.0");
        Check(PluginIVersionFits(text, 1, 0) == (major == 1 && minor <= 0), "fit for user 1.0");
    }
}

void AfpdLine(const std::string &text)
{
    std::string first = CutAtNul(text.substr(0, AFP_CONF_LINE_MAX));
    first = first.substr(0, first.find('\n'));
    std::vector<std::string> fields;
    std::string field;
    for (char c : first + " ") {
        if (c == ' ' || c == '\t') {
            if (!field.empty()) {
                fields.push_back(field);
            }
            field.clear();
        } else {
            field += c;
        }
    }
    int model = fields.size() < 3 ? -1 : (fields[1] == "-tcp" ? 1 : 0) | (fields[2] == "-ddp" ? 2 : 0);
    Check(AfpIConfLineTransports(text.data(), text.size()) == model, "the transports are the model's");
    WriteAll(QORV_AFPD_CONF, text);
    Check(QORVAfpUtilQueryNetwork() == model, "the configuration file reads as its first line");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool blSetUp = false;
    if (!blSetUp) {
        mkdir("/usr/qorv", 0755);
        mkdir("/usr/qorv/etc", 0755);
        QLIBCFileLockCheckDir();
        WriteAll(QLIB_INFO_FILE, "enableduserhome=\"yes\"\n");
        blSetUp = true;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    HostsDeny(text);
    ChrootList(text);
    VersionLine(text);
    AfpdLine(text);
    return 0;
}
